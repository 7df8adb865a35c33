// The full-text index at an office's scale, in two parts.
//
// Texts: DOCUMENTS kept texts (default 100,000) of 2 to 40 KB each of Chinese office text
// at random (bench/zipftext.h), written straight to the shared text table as an
// extraction would leave them, then indexed by one pass of the program's indexer:
// index bytes per byte of text, MB/s of text, searches of 200 words of one to four
// characters (common, taken from the texts, rare, longer ones with Latin and numbers),
// the cost of an idle pass, and grep -rlF over the same texts written to files.
//
// Files: FILES stored documents (PDF, .docx, text; default 300, 150 MB in all) indexed
// from scratch with the background indexer, extraction included, while the event loop's
// longest stall is measured.
//
// Usage: textindex [DOCUMENTS] [FILES]

#include "benchsupport.h"
#include "officefiles.h"
#include "zipftext.h"
#include "fulltext/indexing.h"
#include "fulltext/terms.h"
#include "store/indextables.h"
#include "fulltext/backgroundindexer.h"
#include "fulltext/textindex.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "ui/application.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 BytesPerFile = 512 * 1024;
constexpr int WordsPerDocument = 300;

// A vocabulary of two-character words drawn from the common Han characters.
QStringList vocabulary(QRandomGenerator &random)
{
    QStringList words;
    for (int i = 0; i < 3000; ++i) {
        QString word;
        for (int c = 0; c < 2; ++c)
            word += QChar(char16_t(0x4E00 + random.bounded(0x9FA5 - 0x4E00)));
        words << word;
    }
    return words;
}

QString textOf(const QStringList &words, QRandomGenerator &random)
{
    QString text;
    for (int i = 0; i < WordsPerDocument; ++i) {
        text += words[random.bounded(words.size())];
        text += (i % 20 == 19) ? QLatin1Char('\n') : QChar(0x3001);
    }
    return text;
}

QByteArray noise(qint64 size, QRandomGenerator &random)
{
    QByteArray bytes(size & ~qint64(3), Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

QByteArray pdf(const QString &text, const QImage &picture, const QString &folder)
{
    const QString path = folder + QStringLiteral("/make.pdf");
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        painter.drawText(QRectF(30, 30, 530, 780), Qt::TextWordWrap, text);
        writer.newPage();
        painter.drawImage(QRectF(30, 30, 530, 700), picture);
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

double runCommand(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    return bench::seconds(timer);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// Words to search: common characters, pieces of the texts, rare characters, and longer
// pieces (with Latin words and numbers where the texts hold them).
std::vector<QString> searchWords(bench::ZipfText &zipf, const std::vector<QString> &samples)
{
    std::vector<QString> words;
    QRandomGenerator &random = zipf.random();
    for (int i = 0; i < 200; ++i) {
        const int length = 1 + i % 4;
        QString word;
        switch (i / 50) {
        case 0:
            for (int c = 0; c < length; ++c)
                word += zipf.character(int(random.bounded(30)));
            break;
        case 2:
            for (int c = 0; c < length; ++c)
                word += zipf.character(2000 + int(random.bounded(zipf.characterCount() - 2000)));
            break;
        default: {
            const QString &text = samples[random.bounded(int(samples.size()))];
            const int size = i / 50 == 1 ? length : length + 3;
            word = text.mid(int(random.bounded(qMax(1, int(text.size()) - size))), size).trimmed();
            break;
        }
        }
        if (!word.isEmpty())
            words.push_back(word);
    }
    return words;
}

// The texts part; returns nothing, prints its figures.
void texts(int documents, const QString &folder)
{
    const QString path = folder + QStringLiteral("/TEXTS.FDB");
    store::createDatabase(path);
    store::Database db;
    db.open(path);
    store::ensureIndexTables(db);
    const QString files = folder + QStringLiteral("/texts");

    bench::ZipfText zipf(11);
    std::vector<QString> samples;
    qint64 textBytes = 0;
    QElapsedTimer timer;
    timer.start();
    {
        store::Query insert(db);
        insert.setSql(QStringLiteral("insert into FT_TEXT (KindCode, BlobId, State, Body, Seq) "
                                     "values (:K, :K, 1, :B, gen_id(FT_TEXT_SEQ, 1))"));
        for (int key = 1; key <= documents; ++key) {
            const qint64 size = 2048 + zipf.random().bounded(38 * 1024);
            const QByteArray body = fulltext::normalized(zipf.text(size)).toUtf8();
            textBytes += body.size();
            insert.bind(QStringLiteral("K"), qint64(key));
            insert.bindBlob(QStringLiteral("B"), body);
            insert.execute();
            if (key % 500 == 0)
                db.commitRetaining();
            if (key % 997 == 0)
                samples.push_back(QString::fromUtf8(body));
            const QString sub = files + QStringLiteral("/%1").arg(key / 1000);
            if (key % 1000 == 0 || key == 1)
                QDir().mkpath(sub);
            QFile file(sub + QStringLiteral("/%1.txt").arg(key));
            file.open(QIODevice::WriteOnly);
            file.write(body);
        }
        // No stored file goes with them: the pass must not look for one.
        insert.setSql(QStringLiteral("update FT_STATE set Scanned=1"));
        insert.execute();
        db.commitRetaining();
    }
    QTextStream(stdout) << "texts written in " << bench::seconds(timer) << " s" << Qt::endl;
    const qint64 before = fileSize(path);

    // One pass of the indexer: nothing to extract, every text waiting for a batch.
    timer.restart();
    fulltext::Indexing indexing(db, fulltext::Indexing::defaultExtractProgram());
    indexing.run({});
    const double indexSeconds = bench::seconds(timer);
    const qint64 peak = bench::peakResident();
    store::Query query(db);
    query.setSql(QStringLiteral("select sum(IndexBytes), count(*), sum(Docs) from FT_BATCH"));
    query.open();
    query.next();
    const qint64 postingBytes = store::toInt(query.value(0));
    const qint64 batches = store::toInt(query.value(1));
    const qint64 indexed = store::toInt(query.value(2));
    query.close();
    const qint64 after = fileSize(path);

    // The first search reads which batch holds each item; the others only what changed.
    timer.restart();
    fulltext::findText(db, QStringLiteral("的"));
    const double firstSearch = bench::seconds(timer) * 1000;
    const std::vector<QString> words = searchWords(zipf, samples);
    std::vector<double> ours;
    std::vector<double> byKind[4];
    qint64 hits = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        QElapsedTimer one;
        one.start();
        hits += qint64(fulltext::findText(db, words[i]).size());
        ours.push_back(bench::seconds(one) * 1000);
        byKind[std::min<size_t>(i / 50, 3)].push_back(ours.back());
    }

    // An idle pass: nothing changed.
    std::vector<double> idle;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer one;
        one.start();
        fulltext::Indexing pass(db, fulltext::Indexing::defaultExtractProgram());
        pass.run({});
        idle.push_back(bench::seconds(one) * 1000);
    }

    // grep over the same texts: every tenth word (one run reads all the text).
    std::vector<double> grep;
    std::vector<double> oursOfThose;
    for (size_t i = 0; i < words.size(); i += 10) {
        grep.push_back(runCommand(QStringLiteral("grep"), {QStringLiteral("-rlF"), words[i], files}) * 1000);
        oursOfThose.push_back(ours[i]);
    }
    db.close();

    const double mb = double(textBytes) / (1024 * 1024);
    bench::figure(QStringLiteral("texts"), documents, QString());
    bench::figure(QStringLiteral("text"), mb, QStringLiteral("MB"));
    bench::figure(QStringLiteral("texts indexed"), double(indexed), QString());
    bench::figure(QStringLiteral("batches"), double(batches), QString());
    bench::figure(QStringLiteral("index blobs / text"), double(postingBytes) / double(textBytes), QStringLiteral("x"));
    bench::figure(QStringLiteral("database growth while indexing / text"), double(after - before) / double(textBytes),
                  QStringLiteral("x"));
    bench::figure(QStringLiteral("indexing (extraction excluded)"), indexSeconds, QStringLiteral("s"));
    bench::figure(QStringLiteral("indexing throughput, text"), mb / indexSeconds, QStringLiteral("MB/s"));
    bench::figure(QStringLiteral("process peak while indexing"), double(peak) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("first search (reads the item map)"), firstSearch, QStringLiteral("ms"));
    bench::figure(QStringLiteral("search, median"), median(ours), QStringLiteral("ms"));
    bench::figure(QStringLiteral("search, slowest"), *std::max_element(ours.begin(), ours.end()), QStringLiteral("ms"));
    const char *kinds[] = {"common characters", "pieces of the texts", "rare characters", "longer pieces"};
    for (int k = 0; k < 4; ++k) {
        bench::figure(QStringLiteral("search, median, %1").arg(QLatin1String(kinds[k])), median(byKind[k]), QStringLiteral("ms"));
        bench::figure(QStringLiteral("search, slowest, %1").arg(QLatin1String(kinds[k])),
                      *std::max_element(byKind[k].begin(), byKind[k].end()), QStringLiteral("ms"));
    }
    bench::figure(QStringLiteral("items found in all"), double(hits), QString());
    bench::figure(QStringLiteral("idle pass, median"), median(idle), QStringLiteral("ms"));
    bench::figure(QStringLiteral("idle pass, slowest"), *std::max_element(idle.begin(), idle.end()), QStringLiteral("ms"));
    bench::figure(QStringLiteral("grep -rlF, median"), median(grep), QStringLiteral("ms"));
    bench::figure(QStringLiteral("search / grep (medians of the same words)"), median(oursOfThose) / median(grep),
                  QStringLiteral("x"));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int fileCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;
    QTemporaryDir dir;
    if (documents > 0)
        texts(documents, dir.path());
    if (fileCount <= 0)
        return 0;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    store::Database db;
    db.open(path);

    // The documents, stored as a save stores them.
    QRandomGenerator random(7);
    const QStringList words = vocabulary(random);
    const qint64 each = BytesPerFile;
    QImage picture(700, 700, QImage::Format_RGB32);
    random.fillRange(reinterpret_cast<quint32 *>(picture.bits()), int(picture.sizeInBytes() / 4));
    qint64 stored = 0;
    {
        store::Query insert(db);
        for (int key = 1; key <= fileCount; ++key) {
            const QString text = textOf(words, random);
            QByteArray bytes;
            const char *ext = "txt";
            switch (key % 3) {
            case 0:
                bytes = text.toUtf8();
                bytes += noise(0, random);
                break;
            case 1:
                ext = "docx";
                bytes = officefiles::docx(text.split(QLatin1Char('\n')), noise(each * 3 / 2, random));
                break;
            default:
                ext = "pdf";
                bytes = pdf(text, picture, dir.path());
                // Pictures fill the PDF to its size, as scans do.
                bytes += "\n%" + noise(qMax<qint64>(0, each * 3 / 2 - bytes.size()), random).toBase64() + "\n";
                break;
            }
            stored += bytes.size();
            insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Ext, Property) "
                                         "values (:K, '0', 1, :K, 'doc', :E, 0)"));
            insert.bind(QStringLiteral("K"), qint64(key));
            insert.bind(QStringLiteral("E"), QString::fromLatin1(ext));
            insert.execute();
            insert.setSql(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (:K, :F)"));
            insert.bind(QStringLiteral("K"), qint64(key));
            insert.bindBlob(QStringLiteral("F"), bytes);
            insert.execute();
            if (key % 50 == 0)
                db.commitRetaining();
        }
        db.commitRetaining();
    }

    // Indexing from scratch in the background; the event loop is watched meanwhile.
    QElapsedTimer timer;
    timer.start();
    bench::StallWatch stalls;
    QEventLoop loop;
    fulltext::BackgroundIndexer indexer(path);
    bool worked = false;
    QObject::connect(&indexer, &fulltext::BackgroundIndexer::progress, [&](int done, int total) {
        worked = total > 0;
        if (done == total)
            loop.quit();
    });
    loop.exec();
    const double indexing = bench::seconds(timer);
    stalls.stop();
    if (!worked)
        qFatal("nothing was indexed");

    bench::figure(QStringLiteral("documents stored"), fileCount, QString());
    bench::figure(QStringLiteral("bytes stored"), double(stored) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("indexing from scratch"), indexing, QStringLiteral("s"));
    bench::figure(QStringLiteral("indexing throughput, files (extraction included)"), double(stored) / (1024 * 1024) / indexing,
                  QStringLiteral("MB/s"));
    bench::figure(QStringLiteral("longest event-loop stall while indexing"), double(stalls.longest()), QStringLiteral("ms"));
    db.close();
    return 0;
}

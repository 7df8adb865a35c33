// Indexes 2,000 stored documents (PDF, .docx and text files; 1 GB in all) from scratch
// with the program's background indexer, while the event loop's longest stall is
// measured, then runs 100 searches of two- to four-character Chinese words and compares
// them with grep -rlF over the same extracted text written to files.

#include "benchsupport.h"
#include "officefiles.h"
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

constexpr int Documents = 2000;
constexpr qint64 TotalBytes = 1024LL * 1024 * 1024;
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

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    store::Database db;
    db.open(path);

    // The documents, stored as a save stores them.
    QRandomGenerator random(7);
    const QStringList words = vocabulary(random);
    const qint64 each = TotalBytes / Documents;
    QImage picture(700, 700, QImage::Format_RGB32);
    random.fillRange(reinterpret_cast<quint32 *>(picture.bits()), int(picture.sizeInBytes() / 4));
    qint64 stored = 0;
    {
        store::Query insert(db);
        for (int key = 1; key <= Documents; ++key) {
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
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestStall = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.elapsed());
        sinceTick.restart();
    });
    tick.start(5);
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
    tick.stop();
    if (!worked)
        qFatal("nothing was indexed");

    // The searches: words of two to four characters, half of them made of two words.
    std::vector<QString> searched;
    for (int i = 0; i < 100; ++i) {
        const QString word = words[random.bounded(words.size())];
        switch (i % 3) {
        case 0:
            searched.push_back(word);
            break;
        case 1:
            searched.push_back(word + words[random.bounded(words.size())].left(1));
            break;
        default:
            searched.push_back(word + words[random.bounded(words.size())]);
            break;
        }
    }
    std::vector<double> ours;
    qint64 hits = 0;
    db.commitRetaining();
    for (const QString &text : searched) {
        QElapsedTimer one;
        one.start();
        hits += qint64(fulltext::findText(db, text).size());
        ours.push_back(bench::seconds(one) * 1000);
    }

    // The same text on disk for grep.
    const QString texts = dir.filePath(QStringLiteral("texts"));
    QDir().mkpath(texts);
    {
        store::Query bodies(db);
        bodies.setSql(QStringLiteral("select KindCode, Body from FT_TEXT where State=1"));
        bodies.open();
        while (bodies.next()) {
            QFile file(texts + QStringLiteral("/%1.txt").arg(store::toInt(bodies.value(0))));
            file.open(QIODevice::WriteOnly);
            file.write(bodies.asBlob(QStringLiteral("BODY")));
        }
    }
    std::vector<double> grep;
    for (const QString &text : searched)
        grep.push_back(runCommand(QStringLiteral("grep"), {QStringLiteral("-rlF"), text, texts}) * 1000);

    bench::figure(QStringLiteral("documents stored"), Documents, QString());
    bench::figure(QStringLiteral("bytes stored"), double(stored) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("indexing from scratch"), indexing, QStringLiteral("s"));
    bench::figure(QStringLiteral("indexing throughput"), double(stored) / (1024 * 1024) / indexing, QStringLiteral("MB/s"));
    bench::figure(QStringLiteral("longest event-loop stall while indexing"), double(longestStall), QStringLiteral("ms"));
    bench::figure(QStringLiteral("search, median"), median(ours), QStringLiteral("ms"));
    bench::figure(QStringLiteral("search, slowest"), *std::max_element(ours.begin(), ours.end()), QStringLiteral("ms"));
    bench::figure(QStringLiteral("items found in all"), double(hits), QString());
    bench::figure(QStringLiteral("grep -rlF, median"), median(grep), QStringLiteral("ms"));
    bench::figure(QStringLiteral("search / grep (medians)"), median(ours) / median(grep), QStringLiteral("x"));
    db.close();
    return 0;
}

// Search through the real main window (offscreen): the title search pressed through the
// 100,000-item tree until it wraps, and a content search over 2,000 stored objects of
// 0.5 MB each (1 GB), against grep -rlF of the same pattern over the same bytes on disk.

#include "benchwindow.h"
#include "benchsupport.h"
#include "store/database.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statements.h"
#include "treedata.h"
#include "tree/workspace.h"
#include "ui/application.h"
#include "ui/desktopshell.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

constexpr int Objects = 2000;
constexpr int ObjectBytes = 512 * 1024;
constexpr int Holding = 10; // objects that hold the word

// Pseudo-random printable bytes, as a stored document mostly is; the word goes into a few.
QByteArray objectBytes(int index, const QByteArray &word)
{
    QByteArray bytes(ObjectBytes, Qt::Uninitialized);
    // The seed comes from the index alone, so every object differs from the others, yet the same
    // index always rebuilds the same bytes.
    quint32 state = quint32(index) * 2654435761u + 1;
    for (char &c : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top eight bits of the state, taken modulo 0x5f, give 0 to 94. Adding 0x20 puts each
        // byte between 0x20 and 0x7e. GB2312 Han characters are encoded with bytes of 0xA1 and
        // above, so the noise can never form the word by chance.
        c = char(0x20 + (state >> 24) % 0x5f);
    }
    bytes.replace(0, 4, "BDOC");
    // Objects / Holding is 200, so indices 7, 207, up to 1807 get the word at offset 262,144. That
    // makes exactly Holding objects, the count checked after both searches.
    if (index % (Objects / Holding) == 7)
        bytes.replace(ObjectBytes / 2, int(word.size()), word);
    return bytes;
}

// Fills the objects in, and writes the same bytes as files for grep.
void storeObjects(store::Database &db, const QString &folder, const QByteArray &word)
{
    QDir().mkpath(folder);
    store::Query insert(db);
    insert.setSql(QString::fromLatin1(store::sql::InsertFileWithObject));
    for (int i = 0; i < Objects; ++i) {
        const QByteArray bytes = objectBytes(i, word);
        // Keys start at 1, matching the file names below, so object i+1 and file i+1.bin hold the
        // same bytes.
        insert.bind(QStringLiteral("KindCode"), qint64(i + 1));
        insert.bindBlob(QStringLiteral("Content"), bytes);
        insert.bindBlob(QStringLiteral("Filecontent"), QByteArray("x"));
        insert.execute();
        QFile file(QStringLiteral("%1/%2.bin").arg(folder).arg(i + 1));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    // All 2,000 inserts are committed once, before the database is closed.
    db.commitRetaining();
}

double grepFiles(const QString &folder, const QString &patternFile, int &found)
{
    QProcess grep;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C makes grep compare raw bytes, so the GB2312 pattern is matched byte for byte and
    // not read as text in a multibyte locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    // -f reads the pattern from the file, so its non-UTF-8 bytes never pass through an argument.
    // -l prints each matching file once, so the count of lines read below is the count of files
    // found.
    grep.start(QStringLiteral("grep"), {QStringLiteral("-rlF"), QStringLiteral("-f"), patternFile, folder});
    grep.waitForFinished(-1);
    const double elapsed = bench::seconds(timer);
    found = int(grep.readAllStandardOutput().count('\n'));
    return elapsed;
}

}

int main(int argc, char **argv)
{
    // This must be set before Application is constructed, because the Qt platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    const QString word = QStringLiteral("季度预算");
    // One encoding feeds both the stored objects and the pattern file, so both searches look for
    // the same byte sequence.
    const QByteArray wordBytes = store::gb2312::encode(word);
    store::createDatabase(path);
    {
        store::Database db;
        db.open(path);
        bench::fillTree(db);
        storeObjects(db, dir.filePath(QStringLiteral("objects")), wordBytes);
        // The filling connection is closed before the window opens its own.
        db.close();
    }
    const QString patternFile = dir.filePath(QStringLiteral("pattern"));
    {
        QFile pattern(patternFile);
        if (!pattern.open(QIODevice::WriteOnly) || pattern.write(wordBytes) != wordBytes.size())
            qFatal("cannot write the pattern");
    }

    store::Database db;
    db.open(path);
    BenchWindow bench(app, db);
    TfrmMain &window = bench.window;
    auto *text = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    auto *press = window.findChild<QToolButton *>(QStringLiteral("SpeedButton3"));

    // Title mode: every press until the search finds nothing and starts over.
    text->setText(QStringLiteral("77 第"));
    int presses = 0;
    double slowest = 0;
    QElapsedTimer all;
    all.start();
    // The press that finds nothing also ends the loop, so it counts in presses and in the mean.
    for (;;) {
        QElapsedTimer one;
        one.start();
        press->click();
        slowest = std::max(slowest, bench::seconds(one));
        ++presses;
        if (window.workspace().search().lastFound == 0)
            break;
    }
    const double perPress = bench::seconds(all) / presses;

    // Content mode: the look-up that a new text runs, warm, against grep over the same bytes.
    window.findChild<QRadioButton *>(QStringLiteral("RadioContent"))->setChecked(true);
    double lookUp = 1e9;
    for (int run = 0; run < 2; ++run) {
        // Run 0 searches for another text to warm the content search. Only run 1, the real word,
        // is timed.
        text->setText(run == 0 ? QStringLiteral("预热") : word);
        QElapsedTimer timer;
        timer.start();
        press->click();
        if (run == 1)
            lookUp = bench::seconds(timer);
    }
    const int foundByDatabase = int(window.workspace().search().found.size());
    int foundByGrep = 0;
    double grep = grepFiles(dir.filePath(QStringLiteral("objects")), patternFile, foundByGrep);
    // This keeps the faster of two grep runs. foundByGrep holds the count from the second run.
    grep = std::min(grep, grepFiles(dir.filePath(QStringLiteral("objects")), patternFile, foundByGrep));
    // Both searches must find the same ten objects, or the times below would not compare equal
    // work.
    if (foundByDatabase != Holding || foundByGrep != Holding)
        qFatal("found %d in the database and %d by grep, not %d", foundByDatabase, foundByGrep, Holding);

    bench::figure(QStringLiteral("title presses until the search starts over"), presses, QStringLiteral("presses"));
    bench::figure(QStringLiteral("title press, mean"), perPress * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("title press, slowest"), slowest * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("content search over 1 GB"), lookUp, QStringLiteral("s"));
    bench::figure(QStringLiteral("grep -rlF over the same bytes"), grep, QStringLiteral("s"));
    // A value above 1 means the content search was slower than grep over the same bytes.
    bench::figure(QStringLiteral("content search / grep"), lookUp / grep, QStringLiteral("x"));
    return 0;
}

// Imports a folder tree of 2,000 files (200 MB: pictures, PDF files and text files in
// three levels of folders) through the real main window (offscreen), exports the branch
// again, and compares each with copying the same tree: the import with cp -r and sync
// (the import commits durably) and with the engine's floor for the bytes it stores (the
// same bytes written as synchronous pages), the export with cp -r. Memory is the peak of
// each above the idle program.

#include "benchwindow.h"
#include "benchsupport.h"
#include "store/database.h"
#include "store/schema.h"
#include "tree/workspace.h"
#include "ui/application.h"
#include "ui/desktopshell.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int Files = 2000;
constexpr qint64 TotalBytes = 200LL * 1024 * 1024;

// Ten folders of ten folders, the files spread over the hundred leaves and the levels above.
void makeTree(const QString &top)
{
    QRandomGenerator random(11);
    const char *const kinds[] = {"jpg", "pdf", "txt"};
    QByteArray bytes(int(TotalBytes / Files), Qt::Uninitialized);
    for (int i = 0; i < Files; ++i) {
        const int a = i % 10;
        const int b = (i / 10) % 10;
        QString folder = top;
        if (i % 20 != 0)
            folder += QStringLiteral("/一级%1").arg(a);
        if (i % 3 != 0)
            folder += QStringLiteral("/二级%1").arg(b);
        QDir().mkpath(folder);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile file(QStringLiteral("%1/文件%2.%3").arg(folder).arg(i).arg(QLatin1String(kinds[i % 3])));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

double runCommand(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}) != 0)
        qFatal("%s failed", qPrintable(command));
    return bench::seconds(timer);
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("资料"));
    makeTree(top);
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    runCommand(QStringLiteral("sync"));

    const double copyAndSync = runCommand(QStringLiteral("cp -r '%1' '%2' && sync").arg(top, dir.filePath(QStringLiteral("copy1"))));
    // The better of three, as for the export below: a single copy of small files varies
    // by two or more with what the disk is doing.
    double copy = 1e9;
    for (int run = 0; run < 3; ++run)
        copy = std::min(copy, runCommand(QStringLiteral("cp -r '%1' '%2'").arg(top, dir.filePath(QStringLiteral("copy%1").arg(run + 2)))));

    store::Database db;
    db.open(path);
    BenchWindow bench(app, db);
    TfrmMain &window = bench.window;
    BenchPrompts &prompts = bench.prompts;

    prompts.nextFolder = top;
    bench::resetPeak();
    const qint64 idle = bench::resident();
    const qint64 databaseBefore = QFileInfo(path).size();
    const qint64 writtenBefore = bench::bytesWritten();
    const qint64 charsBefore = bench::bytesPassedToWrite();
    QElapsedTimer timer;
    timer.start();
    window.mainActions().ActImportDirectory->trigger();
    const double import = bench::seconds(timer);
    const qint64 written = bench::bytesWritten() - writtenBefore;
    const qint64 chars = bench::bytesPassedToWrite() - charsBefore;
    const qint64 stored = QFileInfo(path).size() - databaseBefore;
    const double floor = bench::engineFloor(dir.path(), stored);
    const qint64 importPeak = bench::peakResident() - idle;
    if (window.workspace().index().size() < Files)
        qFatal("imported %d items", window.workspace().index().size());

    QString out;
    // The best of three exports, so that the first does not pay for a cold cache alone
    // (cp -r reads files just written too).
    double exported = 1e9;
    qint64 exportPeak = 0;
    // Each export ends by saying how many files it wrote.
    prompts.quiet = true;
    for (int run = 0; run < 3; ++run) {
        // Into a new folder each time, as cp -r writes into one.
        out = dir.filePath(QStringLiteral("out%1").arg(run));
        QDir().mkpath(out);
        prompts.nextFolder = out;
        window.workspace().select(window.workspace().tree().firstTopLevel());
        bench::resetPeak();
        const qint64 idleAgain = bench::resident();
        timer.restart();
        window.mainActions().ActExportDirectory->trigger();
        exported = std::min(exported, bench::seconds(timer));
        exportPeak = std::max(exportPeak, bench::peakResident() - idleAgain);
    }
    if (QProcess::execute(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-q"), top, out + QStringLiteral("/资料")}) != 0)
        qFatal("the export differs from the tree imported");

    bench::figure(QStringLiteral("import of 2000 files (200 MB)"), import, QStringLiteral("s"));
    bench::figure(QStringLiteral("cp -r and sync"), copyAndSync, QStringLiteral("s"));
    bench::figure(QStringLiteral("import / (cp -r and sync)"), import / copyAndSync, QStringLiteral("x"));
    bench::figure(QStringLiteral("bytes the import stores (database growth)"), double(stored) / (1024 * 1024),
                  QStringLiteral("MB"));
    bench::figure(QStringLiteral("engine floor for those bytes"), floor, QStringLiteral("s"));
    bench::figure(QStringLiteral("import / engine floor"), import / floor, QStringLiteral("x"));
    bench::figure(QStringLiteral("bytes written per byte stored (write_bytes)"), double(written) / double(stored),
                  QStringLiteral("x"));
    bench::figure(QStringLiteral("bytes written per byte stored (wchar)"), double(chars) / double(stored),
                  QStringLiteral("x"));
    bench::figure(QStringLiteral("import peak memory"), double(importPeak) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("export of the branch"), exported, QStringLiteral("s"));
    bench::figure(QStringLiteral("cp -r"), copy, QStringLiteral("s"));
    bench::figure(QStringLiteral("export / cp -r"), exported / copy, QStringLiteral("x"));
    bench::figure(QStringLiteral("export peak memory"), double(exportPeak) / (1024 * 1024), QStringLiteral("MB"));
    return 0;
}

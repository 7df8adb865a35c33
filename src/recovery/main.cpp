// The companion of a restore: started by the program just before it ends, it waits until
// the program has ended (the restore can only swap the database in once the file is
// free), then starts the program again from its folder, and ends. It takes no arguments.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

// Whether a program from this file still runs: any process whose executable it is.
bool running(const QString &program)
{
    const QString wanted = QFileInfo(program).canonicalFilePath();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        const QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        // A program replaced while it ran shows its old file as "(deleted)".
        if (exe == wanted || exe == wanted + QStringLiteral(" (deleted)"))
            return true;
    }
    return false;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString program = folder + QStringLiteral("/huijian");
    QElapsedTimer waited;
    waited.start();
    // As long as the program runs, and at most ten minutes: one that does not end at all
    // is started again all the same, and its start then says that the database is in use
    // instead of swapping it under the running one.
    while (running(program) && waited.elapsed() < 10 * 60 * 1000)
        QThread::msleep(100);
    return QProcess::startDetached(program, {}, folder) ? 0 : 1;
}

/*
 * Runs the real program on its own display and in its own folder. OwnDisplay starts an Xvfb server
 * on a free display number and runs xdotool against it. ProgramFolder puts a copy of the program
 * and a Config.ini into a temporary folder. startLoggedIn launches that copy on the display and
 * gets past the login window with keystrokes, so start() and prepare() must have succeeded before
 * it is called. The display name that start() sets is given as DISPLAY both to xdotool and to the
 * program.
 */
#include "realprogram.h"

#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

namespace {

// Pauses for ms milliseconds without blocking this thread's events: it processes events for up to
// 10 ms at a time and sleeps 5 ms in between, so signals of QProcess objects here still arrive.
void wait(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

}

bool OwnDisplay::start()
{
    // Up to 20 tries at a number in 100..899, because bounded(800) gives 0..799. A number whose
    // socket or lock file already exists is skipped.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 100 + int(QRandomGenerator::global()->bounded(800));
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        name = QStringLiteral(":%1").arg(number);
        server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1280x1024x24")});
        // If Xvfb cannot be started at all, another number would not help, so it gives up at once.
        if (!server.waitForStarted())
            return false;
        QElapsedTimer waited;
        waited.start();
        // The display is ready once its socket file appears. It polls every 50 ms for up to 10 s;
        // if Xvfb exits first, the next attempt picks a new number.
        while (waited.elapsed() < 10000 && server.state() == QProcess::Running) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                return true;
            wait(50);
        }
    }
    return false;
}

OwnDisplay::~OwnDisplay()
{
    // Kill, then wait, so the Xvfb process is gone before its QProcess is destroyed.
    server.kill();
    server.waitForFinished();
}

QString OwnDisplay::xdotool(const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name);
    tool.setProcessEnvironment(env);
    // timeout 20 bounds xdotool itself, since search --sync waits until a window exists. The 30 s
    // wait is longer, so timeout normally ends the tool first. An empty result means nothing was
    // printed, e.g. no window came.
    tool.start(QStringLiteral("timeout"), QStringList{QStringLiteral("20"), QStringLiteral("xdotool")} + arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool ProgramFolder::prepare(const QString &program, const QString &dataPath)
{
    // QFile::copy does not overwrite, so prepare fails if the program is already in the folder.
    if (!QDir().mkpath(bin() + QStringLiteral("/data")) || !QFile::copy(program, bin() + QStringLiteral("/huijian")))
        return false;
    QFile::setPermissions(bin() + QStringLiteral("/huijian"), QFile::ReadOwner | QFile::ExeOwner);
    QFile ini(bin() + QStringLiteral("/Config.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // An empty dataPath creates a local database at database() and writes NET=0. Any other value
    // writes NET=1 with DATAPATH naming it. Lines end in CRLF.
    if (dataPath.isEmpty()) {
        store::createDatabase(database());
        ini.write("[NET]\r\nNET=0\r\n");
    } else {
        ini.write(QStringLiteral("[NET]\r\nNET=1\r\n[DATAPATH]\r\nDATAPATH=%1\r\n").arg(dataPath).toUtf8());
    }
    return true;
}

bool startLoggedIn(QProcess &program, OwnDisplay &display, const ProgramFolder &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.bin());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(folder.bin() + QStringLiteral("/huijian"), {});
    if (!program.waitForStarted())
        return false;

    // Log in with the login window's initial values: Enter in each box.
    const QString login = display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                           QStringLiteral("登陆")});
    // Empty output means no window with the login title appeared within xdotool's 20 s.
    if (login.isEmpty())
        return false;
    // Enter once per box of the login window, with 300 ms between the two presses.
    display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), login, QStringLiteral("key"),
                     QStringLiteral("Return")});
    wait(300);
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    // Succeeds only when a window with the main window's title appears and the program is still
    // running.
    return !display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                             QStringLiteral("汇笺电子文档管理2.5")})
                .isEmpty()
           && program.state() == QProcess::Running;
}

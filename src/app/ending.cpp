#include "app/ending.h"

#include "store/database.h"
#include "ui/application.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler only writes to a pipe (all a handler may safely do); the event loop reads it.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

store::Database *databaseAtExit = nullptr;

void closeDatabaseAtExit()
{
    if (!databaseAtExit)
        return;
    store::Database *db = databaseAtExit;
    databaseAtExit = nullptr;
    try {
        db->close();
    } catch (const std::exception &) {
        // The process is ending and has nobody left to tell.
    }
}

}

EndOnSignals::EndOnSignals()
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndOnSignals::arrived);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Signals)
        ::sigaction(signal, &action, nullptr);
}

EndOnSignals::~EndOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : Signals)
        ::sigaction(signal, &action, nullptr);
}

void EndOnSignals::arrived()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Every event loop returns, the login's and any message box's included; long work
    // (an import) stops as on "取消".
    Application::requestEnd();
}

void closeAtExit(store::Database *db)
{
    static const bool registered = std::atexit(closeDatabaseAtExit) == 0;
    Q_UNUSED(registered);
    databaseAtExit = db;
}

}

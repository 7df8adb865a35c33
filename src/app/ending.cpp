#include "app/ending.h"

#include "store/database.h"
#include "store/progress.h"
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

// Once an end is asked for, the program has this long to get there: a program stuck in
// the network (a frozen connection) would otherwise never serve the request.
constexpr unsigned EndingSeconds = 10;
volatile sig_atomic_t ending = 0;

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    if (!ending) {
        ending = 1;
        ::alarm(EndingSeconds);
    }
}

// The limit passed: the process ends at once, from the signal's own context. The server
// rolls back what was not committed; nothing committed is lost.
void onEndingLimit(int)
{
    ::_exit(0);
}

// A long write reports each step: while it makes progress, the limit starts again.
void stillWorking()
{
    if (ending)
        ::alarm(EndingSeconds);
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
    struct sigaction limit = {};
    limit.sa_handler = onEndingLimit;
    sigemptyset(&limit.sa_mask);
    ::sigaction(SIGALRM, &limit, nullptr);
    store::setProgressHook(stillWorking);
}

EndOnSignals::~EndOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : Signals)
        ::sigaction(signal, &action, nullptr);
    store::setProgressHook(nullptr);
}

void EndOnSignals::arrived()
{
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // Every event loop returns, the login's and any message box's included; long work
    // (an import) stops as on "取消". The ending itself (closing the connection) gets the
    // same limit again.
    if (ending)
        ::alarm(EndingSeconds);
    Application::requestEnd();
}

void closeAtExit(store::Database *db)
{
    static const bool registered = std::atexit(closeDatabaseAtExit) == 0;
    Q_UNUSED(registered);
    databaseAtExit = db;
}

}

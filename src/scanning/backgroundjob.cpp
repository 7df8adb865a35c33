#include "scanning/backgroundjob.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <pthread.h>

namespace scanning {

BackgroundJob::BackgroundJob(std::function<void()> work)
{
    m_thread.reset(QThread::create([this, work = std::move(work)] {
        // A driver reads the page on a thread it starts from this one, into a pipe that a
        // cancel closes: that thread takes this one's mask, so its write fails with an
        // error instead of ending the program with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        try {
            work();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }));
    m_thread->start();
}

BackgroundJob::~BackgroundJob()
{
    m_thread->wait();
}

bool BackgroundJob::wait(int milliseconds)
{
    return m_thread->wait(QDeadlineTimer(milliseconds));
}

void BackgroundJob::finish()
{
    m_thread->wait();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

}

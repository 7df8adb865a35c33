#include "scanning/backgroundjob.h"

#include <QDeadlineTimer>
#include <QThread>

namespace scanning {

BackgroundJob::BackgroundJob(std::function<void()> work)
{
    m_thread.reset(QThread::create([this, work = std::move(work)] {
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

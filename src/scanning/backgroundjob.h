#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace scanning {

// Work done on a thread of its own, so that a window stays painted and can offer "取消"
// while a scanner takes its time. The work starts at once.
class BackgroundJob
{
public:
    explicit BackgroundJob(std::function<void()> work);
    // Waits for the work to end.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob &) = delete;
    BackgroundJob &operator=(const BackgroundJob &) = delete;

    // Waits up to so long; true once the work has ended, done or failed.
    bool wait(int milliseconds);
    // Once ended: its failure, if it failed, is thrown here.
    void finish();

private:
    std::exception_ptr m_failure;
    std::unique_ptr<QThread> m_thread;
};

}

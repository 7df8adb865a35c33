/*
 * Holds one process-wide callback in an atomic, so any thread can set or call it.
 */
#include "store/progress.h"

#include <atomic>

namespace store {

namespace {
std::atomic<ProgressHook> hook{nullptr};
}

void setProgressHook(ProgressHook newHook)
{
    hook.store(newHook);
}

void reportProgress()
{
    if (const ProgressHook current = hook.load())
        current();
}

}

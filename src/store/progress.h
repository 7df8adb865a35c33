#pragma once

namespace store {

// Called at each step of a long write (a blob segment), so that the program can tell it
// is still making progress; null for none. Plain function: it may be read from any thread.
using ProgressHook = void (*)();
void setProgressHook(ProgressHook hook);
void reportProgress();

}

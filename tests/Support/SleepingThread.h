#pragma once

// Whether another thread of this process is asleep, for a test that must act while a thread is blocked in a wait
// (not merely on its way to one): Linux's /proc gives each thread's scheduler state, "S" for an interruptible
// sleep. Record the thread's id with gettid() on that thread.

#include <fstream>
#include <iterator>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

inline bool threadIsSleeping(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "tid (name) S ...": the name may hold spaces and parentheses, the state follows the last ")".
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// Yields until the thread sleeps.
inline void waitUntilSleeping(pid_t tid)
{
    while (!threadIsSleeping(tid))
        std::this_thread::yield();
}

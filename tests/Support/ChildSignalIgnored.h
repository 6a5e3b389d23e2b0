#pragma once

// SIGCHLD ignored for the life of the object, as a parent may leave it for the programs it starts: the kernel then
// reaps a child as it ends, and no wait learns how it ended. Put back as it was afterwards.

#include <csignal>

class ChildSignalIgnored {
public:
    ChildSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGCHLD, &ignore, &m_before);
    }
    ~ChildSignalIgnored() { sigaction(SIGCHLD, &m_before, nullptr); }
    ChildSignalIgnored(const ChildSignalIgnored&) = delete;
    ChildSignalIgnored& operator=(const ChildSignalIgnored&) = delete;

private:
    struct sigaction m_before = {};
};

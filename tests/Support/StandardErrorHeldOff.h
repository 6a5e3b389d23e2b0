#pragma once

// Standard error sent to /dev/null for the life of the object, then back to where it went: for the log lines of
// work done only to measure something (an alert laid out to find its buttons is shown to nobody, though the platform
// logs what it told), which would be noise on the terminal of a tool that runs it.

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class StandardErrorHeldOff {
public:
    StandardErrorHeldOff()
    {
        std::fflush(stderr);
        m_kept = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_kept >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~StandardErrorHeldOff()
    {
        std::fflush(stderr);
        if (m_kept < 0)
            return;
        ::dup2(m_kept, STDERR_FILENO);
        ::close(m_kept);
    }
    StandardErrorHeldOff(const StandardErrorHeldOff&) = delete;
    StandardErrorHeldOff& operator=(const StandardErrorHeldOff&) = delete;

private:
    int m_kept = -1;
};

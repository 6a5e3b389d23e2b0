#pragma once

// The signal state of the app while a test starts a program through it: SIGPIPE ignored as the app's main makes it,
// SIGHUP ignored as under nohup, and SIGTERM blocked in the calling thread as a worker thread may have it; all put
// back as they were afterwards. A program started meanwhile must see none of it.

#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <sstream>
#include <string>

// Of the standard signals (1 to 31), those that the SigBlk and SigIgn lines of a /proc/PID/status say are blocked
// and ignored, as "SigBlk MASK SigIgn MASK" (hexadecimal; "SigBlk 0 SigIgn 0" when none). The C library keeps two
// real-time signals of its own, which posix_spawn leaves ignored in a program started by a threaded process: they
// are left out.
inline std::string standardSignalsBlockedOrIgnored(const std::string& status)
{
    std::ostringstream out;
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        for (const char* name : {"SigBlk", "SigIgn"}) {
            if (line.rfind(std::string(name) + ":", 0) != 0)
                continue;
            uint64_t mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
            out << (out.tellp() > 0 ? " " : "") << name << " " << std::hex << (mask & 0x7fffffffu) << std::dec;
        }
    }
    return out.str();
}

class AppSignals {
public:
    AppSignals()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &m_brokenPipe);
        sigaction(SIGHUP, &ignore, &m_hangUp);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &blocked, &m_mask);
    }
    ~AppSignals()
    {
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
        sigaction(SIGHUP, &m_hangUp, nullptr);
        sigaction(SIGPIPE, &m_brokenPipe, nullptr);
    }
    AppSignals(const AppSignals&) = delete;
    AppSignals& operator=(const AppSignals&) = delete;

private:
    struct sigaction m_brokenPipe = {};
    struct sigaction m_hangUp = {};
    sigset_t m_mask;
};

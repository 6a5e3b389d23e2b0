#pragma once

// A full disk for the length of a scope: files of this process (and of the programs it starts) cannot grow past
// `bytes`, and writes past it fail. The signal that comes with such a write is ignored, or, as a shell leaves it, at
// its default, which ends a process that does not ignore it itself. Restores both when it ends.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    enum class Signal { Ignored, AtItsDefault };

    explicit FileSizeLimit(rlim_t bytes, Signal signal = Signal::Ignored)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        struct sigaction action { };
        action.sa_handler = signal == Signal::Ignored ? SIG_IGN : SIG_DFL;
        sigaction(SIGXFSZ, &action, &m_previousAction);
        struct rlimit small = m_previous;
        small.rlim_cur = bytes;
        m_applied = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        sigaction(SIGXFSZ, &m_previousAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return m_applied; }

private:
    struct rlimit m_previous { };
    struct sigaction m_previousAction { };
    bool m_applied = false;
};

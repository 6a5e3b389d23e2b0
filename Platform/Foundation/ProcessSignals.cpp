#include "Platform/Foundation/ProcessSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void ignoreWriteSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
}

void openClosedStandardDescriptors()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is the one just found closed.
        int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

SpawnAttributes::SpawnAttributes()
{
    m_initialized = posix_spawnattr_init(&m_attributes) == 0;
    if (!m_initialized)
        return;
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    m_ready = posix_spawnattr_setsigdefault(&m_attributes, &all) == 0
        && posix_spawnattr_setsigmask(&m_attributes, &none) == 0
        && posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
}

SpawnAttributes::~SpawnAttributes()
{
    if (m_initialized)
        posix_spawnattr_destroy(&m_attributes);
}

} // namespace platform

/*
 * Sets the app's own signal dispositions at start and builds the posix_spawn attributes for the
 * programs it starts. The two setters change the whole process. SpawnAttributes is built where a
 * program is spawned, and its get() is passed to posix_spawn.
 */
#include "Platform/Foundation/ProcessSignals.h"

#include <csignal>

namespace platform {

void ignoreWriteSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
}

void setChildSignalToDefault()
{
    // Neither ignored nor SA_NOCLDWAIT: a program that ends stays until waitpid has its status.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGCHLD, &byDefault, nullptr);
}

SpawnAttributes::SpawnAttributes()
{
    // Tracks only whether init succeeded, so the destructor destroys the attributes even when a
    // later setter fails.
    m_initialized = posix_spawnattr_init(&m_attributes) == 0;
    if (!m_initialized)
        return;
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Without the SETSIGDEF and SETSIGMASK flags, the signal set and mask stored above would not
    // be applied. Any failure leaves get() null.
    m_ready = posix_spawnattr_setsigdefault(&m_attributes, &all) == 0
        && posix_spawnattr_setsigmask(&m_attributes, &none) == 0
        && posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID)
            == 0;
}

SpawnAttributes::~SpawnAttributes()
{
    if (m_initialized)
        posix_spawnattr_destroy(&m_attributes);
}

} // namespace platform

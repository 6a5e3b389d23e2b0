#pragma once

#include <spawn.h>

namespace platform {

// A write that cannot be made fails for its caller to see, instead of ending the app: to a pipe or socket that nobody
// reads any more (a closed terminal's pipe, a gone peer: EPIPE), or past the file-size limit the app was started
// with (`ulimit -f`: EFBIG, as a full disk is ENOSPC). Called in main's first lines, before any thread starts.
void ignoreWriteSignals();

// Puts SIGCHLD at its default disposition, whatever the app was started with. A parent may leave it ignored, and
// then the kernel reaps the programs the app starts as they end: the app could no longer learn how one ended (a
// mail client that refused a mail would look as if it had taken it). Called in main's first lines, before any
// program is started.
void setChildSignalToDefault();

// The attributes a program the app starts is spawned with: a session of its own, every signal at its default
// disposition and none blocked. In its own session, as a desktop launcher starts it, the program (xdg-open, the
// browser or mail client it becomes) is in neither the app's process group nor its terminal's: Ctrl-C at the app's
// terminal, or that terminal closing, ends the app and not the program. What the app ignores (a broken pipe) or
// blocks in the starting thread is the app's own affair; the program ends on a broken pipe or a hang-up as any
// program does.
class SpawnAttributes {
public:
    SpawnAttributes();
    ~SpawnAttributes();
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // Null when they could not be set up: a program is then not started.
    const posix_spawnattr_t* get() const { return m_ready ? &m_attributes : nullptr; }

private:
    posix_spawnattr_t m_attributes;
    bool m_initialized = false;
    bool m_ready = false;
};

} // namespace platform

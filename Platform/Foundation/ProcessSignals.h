#pragma once

#include <spawn.h>

namespace platform {

// A write that cannot be made fails for its caller to see, instead of ending the app: to a pipe or socket that nobody
// reads any more (a closed terminal's pipe, a gone peer: EPIPE), or past the file-size limit the app was started
// with (`ulimit -f`: EFBIG, as a full disk is ENOSPC). Called first thing in main, before any thread starts.
void ignoreWriteSignals();

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the app was started without (for reading on
// 0, for writing on 1 and 2), so that no file the app opens later takes a standard stream's place: the launch
// silences standard output and standard error by reopening them, which would close that file. First thing in main.
void openClosedStandardDescriptors();

// The attributes a program the app starts is spawned with: every signal at its default disposition and none
// blocked. What the app ignores (a broken pipe) or blocks in the starting thread is the app's own affair; the
// program (xdg-open, a mail client it becomes) ends on a broken pipe or a hang-up as any program does.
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

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// One app per home: an exclusive lock on a file in the home, held while this object lives. The kernel lets go of
// it when the process ends, however it ends, so a crash never blocks the next start.
class HomeLock {
public:
    // The lock file as the system knows it: the same whatever path, link or mount leads to the home.
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
    };

    enum class State {
        Held, // this process holds the home
        HeldByAnother, // another process runs with this home
        Unusable, // the lock file cannot be used (error() says why)
    };

    // The lock file of `home`.
    static std::string fileIn(const std::string& home);

    // Tries to take the lock of `home` at once, never waiting.
    explicit HomeLock(const std::string& home);
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    // Tries again when it is not held yet (the other process may have ended since).
    void tryAgain();

    State state() const { return m_state; }
    const std::string& error() const { return m_error; }
    const std::string& path() const { return m_path; }
    // The lock file's identity, once it has been opened (whoever holds it); none while it is unusable.
    const std::optional<Identity>& identity() const { return m_identity; }

private:
    void release();

    std::string m_path;
    int m_fd = -1;
    State m_state = State::Unusable;
    std::optional<Identity> m_identity;
    std::string m_error;
};

} // namespace platform

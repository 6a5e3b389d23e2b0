/*
 * Takes the home's lock with a non-blocking flock on a file in the home's library folder. The
 * constructor makes the first try and tryAgain repeats it until it is held. The descriptor stays
 * open as long as the lock is held, because closing it lets go of the lock. Each try records the
 * file's device and inode, which claimHome uses to reach the holder.
 */
#include "Platform/Foundation/HomeLock.h"

#include "Platform/Foundation/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string HomeLock::fileIn(const std::string& home) { return Paths::join(Paths::libraryOf(home), "tavrin.lock"); }

HomeLock::HomeLock(const std::string& home)
    : m_path(fileIn(home))
{
    tryAgain();
}

HomeLock::~HomeLock() { release(); }

void HomeLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void HomeLock::tryAgain()
{
    // Once held, another try would close the descriptor and with it the lock.
    if (m_state == State::Held)
        return;
    // Each try opens the file afresh, so a descriptor left from a failed try is never reused.
    release();
    m_error.clear();
    m_identity.reset();
    // Never through a link, never a FIFO that would block the open, and only a regular file.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (m_fd < 0) {
        m_state = State::Unusable;
        m_error = "lock file " + m_path + ": " + std::strerror(errno);
        return;
    }
    struct stat st { };
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        release();
        m_state = State::Unusable;
        m_error = "lock file " + m_path + ": it is not a regular file";
        return;
    }
    // This is recorded before locking, so a HeldByAnother result still carries the identity that
    // claimHome needs.
    m_identity = Identity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    int result;
    do
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_state = State::Held;
        return;
    }
    int failure = errno;
    release();
    // Only EWOULDBLOCK means that another process holds the lock, and then the identity is kept;
    // any other failure makes the lock unusable and clears it.
    if (failure == EWOULDBLOCK) {
        m_state = State::HeldByAnother;
    } else {
        m_state = State::Unusable;
        m_identity.reset();
        m_error = "lock file " + m_path + ": it cannot be locked: " + std::strerror(failure);
    }
}

} // namespace platform

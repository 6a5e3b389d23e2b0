#include "Platform/Foundation/Files.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SavedFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {
std::function<void(const std::string&)> g_beforeRename;

// The random part of a temporary file's name, as mkstemp makes it.
constexpr size_t kRandomLength = 6;
constexpr const char kTempMarker[] = ".tmp-";
constexpr const char kDownloadMarker[] = ".download-";

bool writeAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isRandomPart(const std::string& text)
{
    if (text.size() != kRandomLength)
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// ".NAME.tmp-XXXXXX" or "NAME.download-XXXXXX".
bool isTemporaryName(const std::string& name)
{
    if (name.empty())
        return false;
    auto endsWithMarker = [&](const char* marker, size_t before) {
        size_t length = std::strlen(marker);
        if (name.size() < before + length + kRandomLength)
            return false;
        size_t at = name.size() - kRandomLength - length;
        return name.compare(at, length, marker) == 0 && isRandomPart(name.substr(name.size() - kRandomLength));
    };
    return (name[0] == '.' && endsWithMarker(kTempMarker, 2)) || endsWithMarker(kDownloadMarker, 1);
}

// Removes the temporary file at `path` unless a save still holds it.
bool removeIfAbandoned(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}
} // namespace

int Files::createTemporary(const std::string& prefix, const std::string& replacing, std::string& tempPath)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix;
        for (size_t i = 0; i < kRandomLength; ++i)
            tempPath += kAlphabet[pick(generator)];
        // 0666 lets the umask decide, as for any file the user's programs make.
        int fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        ::flock(fd, LOCK_EX);
        struct stat old { };
        if (::lstat(replacing.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd, old.st_mode & 0777);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

int Files::removeAbandonedTemporaries(const std::string& folder)
{
    int removed = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code e;
        if (isTemporaryName(name) && it->is_regular_file(e) && !it->is_symlink(e)
            && removeIfAbandoned(it->path().string())) {
            log("Files: removed %s, left by a save that did not finish", it->path().c_str());
            ++removed;
        }
    }
    return removed;
}

bool Files::writeAtomically(const std::string& path, const void* bytes, size_t size, std::string* reason)
{
    auto fail = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    if (path.empty())
        return fail("no file is named");
    if (!SavedFiles::prepareToReplace(path))
        return fail("the file there could not be read and cannot be set aside");
    std::string folder = folderOf(path);
    std::string temp;
    int fd = createTemporary(folder + "/." + nameOf(path) + kTempMarker, path, temp);
    if (fd < 0) {
        const int error = errno;
        log("Files: cannot create a temporary file for %s: %s", path.c_str(), std::strerror(error));
        return fail(std::strerror(error));
    }
    if (!writeAll(fd, static_cast<const uint8_t*>(bytes), size) || ::fsync(fd) != 0) {
        const int error = errno;
        log("Files: cannot write %s: %s", path.c_str(), std::strerror(error));
        ::unlink(temp.c_str());
        ::close(fd);
        return fail(std::strerror(error));
    }
    if (g_beforeRename)
        g_beforeRename(temp);
    // The descriptor stays open (and locked) until the temporary file has its final name.
    const int renamed = ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (renamed != 0) {
        log("Files: cannot replace %s: %s", path.c_str(), std::strerror(renamed));
        ::unlink(temp.c_str());
    }
    ::close(fd);
    if (renamed != 0)
        return fail(std::strerror(renamed));
    // Make the rename itself durable.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool Files::writeAtomically(const std::string& path, const Bytes& bytes, std::string* reason)
{
    return writeAtomically(path, bytes.data(), bytes.size(), reason);
}

bool Files::writeAtomically(const std::string& path, const std::string& text, std::string* reason)
{
    return writeAtomically(path, text.data(), text.size(), reason);
}

namespace {
// The whole regular file at `path`, up to `limit` bytes; nothing with `failure` and `reason` otherwise.
std::optional<Files::Bytes> readUpTo(const std::string& path, size_t limit, Files::ReadFailure& failure,
    std::string& reason)
{
    auto fail = [&](Files::ReadFailure why, std::string because) -> std::optional<Files::Bytes> {
        failure = why;
        reason = std::move(because);
        return std::nullopt;
    };
    // Non-blocking, so that a FIFO is refused at once rather than waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? Files::ReadFailure::Missing : Files::ReadFailure::Unreadable,
            std::strerror(errno));
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const char* why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        ::close(fd);
        return fail(Files::ReadFailure::Unreadable, why);
    }
    Files::Bytes bytes;
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(uint64_t(st.st_size), limit)));
    uint8_t chunk[65536];
    // One byte past the limit tells a file that is too long from one that is just long enough.
    while (bytes.size() <= limit) {
        size_t wanted = std::min(sizeof chunk, limit - bytes.size() + 1);
        ssize_t n = ::read(fd, chunk, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return fail(Files::ReadFailure::Unreadable, std::strerror(error));
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (bytes.size() > limit)
        return fail(Files::ReadFailure::TooLarge, "it is longer than " + std::to_string(limit) + " bytes");
    return bytes;
}
} // namespace

std::optional<Files::Bytes> Files::read(const std::string& path, ReadFailure* failure)
{
    ReadFailure why = ReadFailure::Missing;
    std::string reason;
    auto bytes = readUpTo(path, SIZE_MAX - 1, why, reason);
    if (!bytes) {
        if (why != ReadFailure::Missing)
            log("Files: cannot read %s: %s", path.c_str(), reason.c_str());
        if (failure)
            *failure = why;
    }
    return bytes;
}

std::optional<Files::Bytes> Files::readAtMost(const std::string& path, size_t limit, std::string& reason)
{
    ReadFailure why = ReadFailure::Missing;
    return readUpTo(path, limit, why, reason);
}

bool Files::canWriteAtomically(const std::string& path, std::string& reason)
{
    std::string temp;
    int fd = createTemporary(folderOf(path) + "/." + nameOf(path) + kTempMarker, path, temp);
    if (fd < 0) {
        reason = std::string("no file can be made in its folder (") + std::strerror(errno) + ")";
        return false;
    }
    ::unlink(temp.c_str());
    ::close(fd);
    return true;
}

std::optional<std::string> Files::readText(const std::string& path, ReadFailure* failure)
{
    auto bytes = read(path, failure);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

int Files::openStreamDescriptor(const std::string& path, StreamMode mode, std::string& refusal)
{
    if (path.empty()) {
        refusal = "no path (no home is set)";
        return -1;
    }
    int access = mode == StreamMode::Append  ? O_WRONLY | O_APPEND
        : mode == StreamMode::ReplaceAndRead ? O_RDWR
                                             : O_WRONLY;
    // No O_TRUNC yet: nothing is cut before the file is known to be a regular one.
    int fd = ::open(path.c_str(), access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        int error = errno;
        struct stat st { };
        if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            refusal = "it is a symbolic link";
        else if (error == ENXIO)
            refusal = "it is not a regular file";
        else
            refusal = std::strerror(error);
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal = "it is not a regular file";
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if ((flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        || (mode != StreamMode::Append && ::ftruncate(fd, 0) != 0)) {
        refusal = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

FILE* Files::openStream(const std::string& path, StreamMode mode)
{
    std::string refusal;
    int fd = openStreamDescriptor(path, mode, refusal);
    if (fd < 0) {
        log("Files: nothing is written to %s: %s", path.c_str(), refusal.c_str());
        return nullptr;
    }
    const char* how = mode == StreamMode::Append ? "a" : mode == StreamMode::ReplaceAndRead ? "w+" : "w";
    FILE* file = ::fdopen(fd, how);
    if (!file) {
        log("Files: cannot write to %s: %s", path.c_str(), std::strerror(errno));
        ::close(fd);
    }
    return file;
}

bool Files::setAsideWhenLarger(const std::string& path, const std::string& earlier, uint64_t size, std::string& error)
{
    struct stat info { };
    // Only a regular file: a stream file is never written through a link or into anything else either.
    if (path.empty() || earlier.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
        || uint64_t(info.st_size) <= size)
        return false;
    if (::rename(path.c_str(), earlier.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool Files::exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool Files::isFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool Files::createFolder(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool Files::remove(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec)
        log("Files: cannot remove %s: %s", path.c_str(), ec.message().c_str());
    return !fs::exists(fs::symlink_status(path, ec));
}

std::optional<double> Files::modificationTime(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9 - Clock::kReferenceDateOffset;
}

bool Files::setModificationTime(const std::string& path, double time)
{
    double unixTime = time + Clock::kReferenceDateOffset;
    double whole = std::floor(unixTime);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // keep the access time
    times[1].tv_sec = static_cast<time_t>(whole);
    times[1].tv_nsec = static_cast<long>((unixTime - whole) * 1e9);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

uint64_t Files::folderSize(const std::string& path)
{
    std::error_code ec;
    uint64_t total = 0;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->is_regular_file(e) && !it->is_symlink(e))
            total += it->file_size(e);
    }
    return total;
}

void Files::setBeforeRenameHook(std::function<void(const std::string&)> hook) { g_beforeRename = std::move(hook); }

} // namespace platform

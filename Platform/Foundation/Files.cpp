#include "Platform/Foundation/Files.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {
std::function<void(const std::string&)> g_beforeRename;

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
} // namespace

bool Files::writeAtomically(const std::string& path, const void* bytes, size_t size)
{
    std::string folder = folderOf(path);
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string temp = folder + "/." + name + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        log("Files: cannot create a temporary file for %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    bool ok = writeAll(fd, static_cast<const uint8_t*>(bytes), size) && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        log("Files: cannot write %s: %s", path.c_str(), std::strerror(savedErrno));
        ::unlink(temp.c_str());
        return false;
    }
    if (g_beforeRename)
        g_beforeRename(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log("Files: cannot replace %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool Files::writeAtomically(const std::string& path, const Bytes& bytes)
{
    return writeAtomically(path, bytes.data(), bytes.size());
}

bool Files::writeAtomically(const std::string& path, const std::string& text)
{
    return writeAtomically(path, text.data(), text.size());
}

std::optional<Files::Bytes> Files::read(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::optional<std::string> Files::readText(const std::string& path)
{
    auto bytes = read(path);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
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

void Files::setBeforeRenameHook(std::function<void(const std::string&)> hook)
{
    g_beforeRename = std::move(hook);
}

} // namespace platform

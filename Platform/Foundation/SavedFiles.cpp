#include "Platform/Foundation/SavedFiles.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char kAsideMarker[] = ".unreadable-";
// "YYYYMMDDTHHMMSSZ"
constexpr size_t kStampLength = 16;
constexpr size_t kCopiesKept = 3;

enum class State { Reported, Refused };

// The paths reported in this run, by their normal form.
struct Registry {
    std::mutex mutex;
    std::map<std::string, State> paths;
};

Registry& registry()
{
    static Registry shared;
    return shared;
}

std::string normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

std::string stampOf(double referenceTime)
{
    time_t unixTime = static_cast<time_t>(std::floor(referenceTime + Clock::kReferenceDateOffset));
    struct tm utc { };
    gmtime_r(&unixTime, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool isStamp(const std::string& text)
{
    if (text.size() != kStampLength || text[8] != 'T' || text[15] != 'Z')
        return false;
    for (size_t i = 0; i < kStampLength; ++i)
        if (i != 8 && i != 15 && !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// An aside copy's place in time: its stamp, then its number among the copies of that second (the first has
// none, counted as 1). Nothing for names that are no aside copy of `name`.
std::optional<std::pair<std::string, long>> orderOf(const std::string& entry, const std::string& name)
{
    std::string prefix = name + kAsideMarker;
    if (entry.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    std::string rest = entry.substr(prefix.size());
    if (!isStamp(rest.substr(0, kStampLength)))
        return std::nullopt;
    if (rest.size() == kStampLength)
        return std::make_pair(rest, 1L);
    std::string number = rest.substr(kStampLength);
    if (number.size() < 2 || number.size() > 10 || number[0] != '-'
        || !std::all_of(number.begin() + 1, number.end(),
            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return std::make_pair(rest.substr(0, kStampLength), std::stol(number.substr(1)));
}

struct Copy {
    std::pair<std::string, long> order;
    std::string path;
};

std::vector<Copy> copiesOf(const std::string& folder, const std::string& name)
{
    std::vector<Copy> copies;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto order = orderOf(it->path().filename().string(), name))
            copies.push_back({*order, it->path().string()});
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.order > b.order; });
    return copies;
}

// Renames without replacing anything: false with EEXIST when the name is taken.
bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the check and the rename are not one step, but only this app names
    // such copies.
    struct stat st { };
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves what stands at `path` aside; the new path, or nothing (errno set).
std::optional<std::string> moveAside(const std::string& path)
{
    fs::path p(path);
    std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
    std::string name = p.filename().string();
    std::string stamp = stampOf(Clock::now());
    long number = 0;
    for (const Copy& copy : copiesOf(folder, name))
        if (copy.order.first == stamp)
            number = std::max(number, copy.order.second);
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        std::string aside = folder + "/" + name + kAsideMarker + stamp;
        if (number > 0)
            aside.append("-").append(std::to_string(number + 1));
        if (renameNoReplace(path, aside))
            return aside;
        if (errno != EEXIST)
            return std::nullopt;
    }
    errno = EEXIST;
    return std::nullopt;
}

void keepNewest(const std::string& path)
{
    fs::path p(path);
    std::vector<Copy> copies = copiesOf(p.parent_path().empty() ? "." : p.parent_path().string(),
        p.filename().string());
    // A copy removed is the user's data gone for good: said in the log, as its keeping was.
    for (size_t i = kCopiesKept; i < copies.size(); ++i)
        if (Files::remove(copies[i].path))
            log("Files: %s is removed; only the %zu newest copies of %s are kept", copies[i].path.c_str(), kCopiesKept,
                path.c_str());
}

} // namespace

void SavedFiles::keepAside(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.paths.emplace(normal(path), State::Reported).second)
        log("Files: %s cannot be used; it will be kept aside, not saved over", path.c_str());
}

bool SavedFiles::prepareToReplace(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.paths.find(normal(path));
    if (it == r.paths.end())
        return true;
    if (it->second == State::Refused)
        return false;
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        // Gone meanwhile: nothing left to keep.
        r.paths.erase(it);
        return true;
    }
    std::optional<std::string> aside = moveAside(path);
    if (!aside) {
        log("Files: %s could not be read and cannot be moved aside (%s); it is not saved over in this run",
            path.c_str(), std::strerror(errno));
        it->second = State::Refused;
        return false;
    }
    log("Files: %s could not be read; it is kept as %s", path.c_str(), aside->c_str());
    r.paths.erase(it);
    keepNewest(path);
    return true;
}

} // namespace platform

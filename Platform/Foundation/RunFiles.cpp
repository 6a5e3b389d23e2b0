#include "Platform/Foundation/RunFiles.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace platform {

namespace {

namespace fs = std::filesystem;

using FileId = std::pair<dev_t, ino_t>;

// Where a path leads, whatever route it takes (a link, another mount of a folder on its way): the deepest file or
// folder on its way that is there, known by device and inode, and the rest of the path below it, not there yet. Two
// paths lead to one place when both parts are the same.
struct Place {
    std::optional<FileId> there; // nothing when the path cannot be followed
    std::string rest; // empty when the whole path is there
};

Place placeOf(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    // Links resolved, "." and ".." gone: each folder on the way is the one the path goes through.
    fs::path way = fs::absolute(path, ec);
    if (!ec)
        way = fs::weakly_canonical(way, ec);
    if (ec)
        return {};
    fs::path rest;
    for (;;) {
        struct stat info { };
        if (::stat(way.c_str(), &info) == 0)
            return {FileId(info.st_dev, info.st_ino), rest.string()};
        if (!way.has_relative_path())
            return {};
        rest = rest.empty() ? way.filename() : way.filename() / rest;
        way = way.parent_path();
    }
}

bool samePlace(const Place& a, const Place& b) { return a.there && a.there == b.there && a.rest == b.rest; }

// Whether `place` is the folder at `folderPath` (whose place is `folder`) or lies below it. A folder that is there is
// looked through: whatever is found in it, by any name or route (a hard link, another mount), is in it, and so is
// what is not there yet below a folder found in it. A folder not there yet holds only what is to be made below it.
bool inFolder(const Place& place, const std::string& folderPath, const Place& folder)
{
    if (!place.there || !folder.there)
        return false;
    if (!folder.rest.empty())
        return place.there == folder.there
            && (place.rest == folder.rest || place.rest.rfind(folder.rest + "/", 0) == 0);
    if (place.there == folder.there)
        return true;
    std::error_code ec;
    for (fs::recursive_directory_iterator entry(folderPath, fs::directory_options::skip_permission_denied, ec), end;
         !ec && entry != end; entry.increment(ec)) {
        // Its own entries, links not followed: what a link in it leads to lies elsewhere.
        struct stat info { };
        if (::lstat(entry->path().c_str(), &info) == 0 && FileId(info.st_dev, info.st_ino) == *place.there)
            return true;
    }
    return false;
}

} // namespace

void RunFiles::addInput(std::string what, std::string path)
{
    m_entries.push_back({Role::Input, std::move(what), std::move(path)});
}

void RunFiles::addOutput(std::string what, std::string path)
{
    m_entries.push_back({Role::Output, std::move(what), std::move(path)});
}

void RunFiles::addKept(std::string path) { m_entries.push_back({Role::Kept, {}, std::move(path)}); }

void RunFiles::addKeptFolder(std::string folder) { m_entries.push_back({Role::KeptFolder, {}, std::move(folder)}); }

std::string RunFiles::conflict(const std::string& path, const std::string& self) const
{
    const Place written = placeOf(path);
    if (!written.there)
        return {};
    for (const Entry& entry : m_entries) {
        if (entry.path.empty() || (entry.role == Role::Output && entry.what == self))
            continue;
        const Place place = placeOf(entry.path);
        if (entry.role == Role::KeptFolder) {
            if (inFolder(written, entry.path, place))
                return "the app keeps its own files in " + entry.path;
            continue;
        }
        if (!samePlace(written, place))
            continue;
        switch (entry.role) {
        case Role::Input:
            return "it is the file " + entry.what + " reads";
        case Role::Output:
            return "it is the file " + entry.what + " writes";
        case Role::Kept:
            return "the app keeps that file in its home";
        case Role::KeptFolder:
            break;
        }
    }
    return {};
}

} // namespace platform

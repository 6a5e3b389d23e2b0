#include "Platform/Foundation/RunFiles.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

// What a path leads to: the file there (following links, as reading it would), and the place it names.
struct Identity {
    std::optional<std::pair<dev_t, ino_t>> file;
    // Names the file has in all: more than one, and one of them may lie anywhere.
    nlink_t names = 0;
    std::string place;
};

Identity identify(const std::string& path)
{
    Identity identity;
    struct stat info { };
    if (::stat(path.c_str(), &info) == 0) {
        identity.file = std::make_pair(info.st_dev, info.st_ino);
        identity.names = info.st_nlink;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (!ec)
        absolute = fs::weakly_canonical(absolute, ec);
    if (!ec)
        identity.place = absolute.string();
    return identity;
}

bool sameFile(const Identity& a, const Identity& b)
{
    if (a.file && b.file)
        return *a.file == *b.file;
    return !a.place.empty() && a.place == b.place;
}

// Whether `file` is `folder`, lies below it, or is also named there (a hard link).
bool inFolder(const Identity& file, const Identity& folder)
{
    if (folder.place.empty() || file.place.empty())
        return false;
    if (file.place == folder.place || file.place.rfind(folder.place + "/", 0) == 0)
        return true;
    if (!file.file || file.names < 2 || !folder.file)
        return false;
    std::error_code ec;
    for (fs::recursive_directory_iterator entry(folder.place, fs::directory_options::skip_permission_denied, ec), end;
         !ec && entry != end; entry.increment(ec)) {
        struct stat info { };
        if (::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && std::make_pair(info.st_dev, info.st_ino) == *file.file)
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
    if (path.empty())
        return {};
    Identity written = identify(path);
    for (const Entry& entry : m_entries) {
        if (entry.path.empty() || (entry.role == Role::Output && entry.what == self))
            continue;
        if (entry.role == Role::KeptFolder) {
            if (inFolder(written, identify(entry.path)))
                return "the app keeps its own files in " + entry.path;
            continue;
        }
        if (!sameFile(written, identify(entry.path)))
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

std::string RunFiles::firstConflictingOutput() const
{
    for (const Entry& entry : m_entries) {
        if (entry.role != Role::Output || entry.path.empty())
            continue;
        if (std::string why = conflict(entry.path, entry.what); !why.empty())
            return entry.what + " " + entry.path + ": " + why;
    }
    return {};
}

} // namespace platform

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
    std::string place;
};

Identity identify(const std::string& path)
{
    Identity identity;
    struct stat info { };
    if (::stat(path.c_str(), &info) == 0)
        identity.file = std::make_pair(info.st_dev, info.st_ino);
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

std::string RunFiles::conflict(const std::string& path, const std::string& self) const
{
    if (path.empty())
        return {};
    Identity written = identify(path);
    for (const Entry& entry : m_entries) {
        if (entry.path.empty() || (entry.role == Role::Output && entry.what == self))
            continue;
        if (!sameFile(written, identify(entry.path)))
            continue;
        switch (entry.role) {
        case Role::Input:
            return "it is the file " + entry.what + " reads";
        case Role::Output:
            return "it is the file " + entry.what + " writes";
        case Role::Kept:
            return "the app keeps that file in its home";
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

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// File helpers for saved state. Every save goes through writeAtomically, so a crash or a full disk leaves the
// previous file intact: the bytes go to a temporary file in the same folder, are flushed to disk, and only
// then replace the old file by a rename.
class Files {
public:
    using Bytes = std::vector<uint8_t>;

    static bool writeAtomically(const std::string& path, const void* bytes, size_t size);
    static bool writeAtomically(const std::string& path, const Bytes& bytes);
    static bool writeAtomically(const std::string& path, const std::string& text);

    // The whole file, or nothing when it cannot be read.
    static std::optional<Bytes> read(const std::string& path);
    static std::optional<std::string> readText(const std::string& path);

    static bool exists(const std::string& path);
    static bool isFolder(const std::string& path);
    // Creates the folder and its parents; true when it exists afterwards.
    static bool createFolder(const std::string& path);
    // Removes a file or a folder with its contents; true when nothing is left there.
    static bool remove(const std::string& path);

    // Modification time in seconds since the reference date (2001-01-01 UTC).
    static std::optional<double> modificationTime(const std::string& path);
    static bool setModificationTime(const std::string& path, double time);

    // Total size in bytes of the regular files below a folder (symbolic links are not followed); 0 when missing.
    static uint64_t folderSize(const std::string& path);

    // Called with the temporary file's path after it has been written and flushed, right before the rename.
    // Lets tests stop a save at its most fragile point; empty in the app.
    static void setBeforeRenameHook(std::function<void(const std::string& tempPath)> hook);
};

} // namespace platform

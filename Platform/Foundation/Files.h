#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// File helpers for saved state. Every save goes through writeAtomically, so a crash or a full disk leaves the
// previous file intact: the bytes go to a temporary file in the same folder, are flushed to disk, and only
// then replace the old file by a rename. A saved file of the user's that could not be read is moved aside
// before the first save replaces it (SavedFiles). An empty path, which is what a file below the home has when
// no home is set, is refused: nothing is written, opened or removed.
class Files {
public:
    using Bytes = std::vector<uint8_t>;

    // A save that fails is logged; `reason`, when given, says in words why ("File too large").
    static bool writeAtomically(const std::string& path, const void* bytes, size_t size, std::string* reason = nullptr);
    static bool writeAtomically(const std::string& path, const Bytes& bytes, std::string* reason = nullptr);
    static bool writeAtomically(const std::string& path, const std::string& text, std::string* reason = nullptr);

    // Why a read gave nothing.
    enum class ReadFailure {
        Missing, // nothing stands at the path
        Unreadable, // something does, but it is no regular file or cannot be read (logged)
        TooLarge, // longer than the reader takes
    };
    // The whole file, or nothing when it cannot be read; `failure`, when given, says why. Never waits on a FIFO.
    static std::optional<Bytes> read(const std::string& path, ReadFailure* failure = nullptr);
    static std::optional<std::string> readText(const std::string& path, ReadFailure* failure = nullptr);
    // As read(), for a file named by whoever started the app: one of more than `limit` bytes is refused once one
    // byte past the limit has been read, and `reason` says in words why nothing was read (nothing is logged).
    static std::optional<Bytes> readAtMost(const std::string& path, size_t limit, std::string& reason);

    // Whether a save to `path` can be made: the temporary file it would write first is created in the folder and
    // removed again. The file at `path` itself is left as it is. `reason` says why not.
    static bool canWriteAtomically(const std::string& path, std::string& reason);

    // Files written as a stream (recordings, logs) rather than saved whole. They are created with the user's
    // umask, never through a symbolic link, and never wait on a FIFO: anything at the path but a regular file
    // is refused.
    enum class StreamMode { Replace, ReplaceAndRead, Append };
    // Nothing (with a log line) when refused or when the file cannot be opened.
    static FILE* openStream(const std::string& path, StreamMode mode);
    // The same as a close-on-exec descriptor, without a log line: -1 and the reason when refused.
    static int openStreamDescriptor(const std::string& path, StreamMode mode, std::string& refusal);
    // Keeps such a file from growing without end: a regular file at `path` larger than `size` bytes becomes
    // `earlier`, replacing the one before (nothing is copied). True when it was set aside; false when it stays,
    // `error` saying why when the rename failed. Only while no process writes the file.
    static bool setAsideWhenLarger(const std::string& path, const std::string& earlier, uint64_t size,
        std::string& error);

    // A new file for a save that is to replace `replacing`: named `prefix` followed by six random characters,
    // created with the user's umask (or with the mode of the regular file it replaces), close-on-exec, and
    // locked while the descriptor is open, so that removeAbandonedTemporaries leaves a save in progress alone.
    // -1 (errno set) when none can be made.
    static int createTemporary(const std::string& prefix, const std::string& replacing, std::string& tempPath);
    // Removes, below `folder`, the temporary files that killed saves left behind (".NAME.tmp-XXXXXX" of
    // writeAtomically, "NAME.download-XXXXXX" of downloads), leaving those whose save is still running.
    // Returns how many were removed.
    static int removeAbandonedTemporaries(const std::string& folder);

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

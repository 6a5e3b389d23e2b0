#pragma once

#include "Platform/Foundation/Files.h"

#include <optional>
#include <string>
#include <utility>

namespace platform {

// The user's saved files (the status, purchases, preferences, records of the sharing and rating flows) are
// never lost to a failed read. A file that a loader cannot use (anything but a missing file: damaged or foreign
// contents, too deeply nested, a folder, a FIFO, a file it may not read) stays where it is; before the first
// save replaces it, it is renamed beside itself to "NAME.unreadable-<UTC date and time>" (the three newest such
// copies are kept; an older one removed is logged), with one log line naming both paths. When that rename fails,
// saves to the path are refused for the rest of the run. Caches need none of this: they are simply replaced. Safe
// from any thread.
class SavedFiles {
public:
    // Reads the saved file at `path` and hands its bytes to `parse`, whose result (a std::optional or a
    // pointer) is returned. Nothing when the file is missing; nothing, and the file kept aside, when it cannot
    // be read or `parse` finds nothing usable in it.
    template <typename Parse>
    static auto read(const std::string& path, Parse parse) -> decltype(parse(std::declval<const Files::Bytes&>()))
    {
        Files::ReadFailure failure{};
        std::optional<Files::Bytes> bytes = Files::read(path, &failure);
        if (!bytes && failure == Files::ReadFailure::Missing)
            return {};
        if (bytes)
            if (auto result = parse(*bytes))
                return result;
        keepAside(path);
        return {};
    }

    // A loader that found the file at `path` unusable: it is moved aside before it is next saved over.
    static void keepAside(const std::string& path);
    // Called by every save before it replaces `path`: moves a file kept aside out of the way, once. False when
    // the path must not be written.
    static bool prepareToReplace(const std::string& path);
};

} // namespace platform

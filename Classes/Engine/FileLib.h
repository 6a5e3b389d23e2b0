#pragma once

#include "Platform/Net/ReplyKind.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Image;
}

// Downloads and file attributes. Dates are seconds since 2001-01-01 00:00 UTC, as platform::Clock::now().
class FileLib {
public:
    // Downloads the resource and writes it atomically to `filePath`; false for no address, a reply other
    // than 2xx, a broken transfer, a reply longer than its kind allows or a failed write, and then the path
    // is left as it was. Blocks.
    static bool saveFileFromURL(const std::string& url, const std::string& filePath,
        platform::ReplyKind kind = platform::ReplyKind::Text);

    // Downloads and decodes an image; none for no address, a failed download or bytes that are no image.
    static std::shared_ptr<platform::Image> getUIImageFromURL(const std::string& url);

    // Sets the modification date to now.
    static bool touchFile(const std::string& path);
    static bool setFileModificationDate(const std::string& path, double date);
    // None when the file does not exist.
    static std::optional<double> getFileModificationDate(const std::string& path);
    // The sum of the sizes of every file and folder entry below `path`, at any depth.
    static uint64_t folderSize(const std::string& path);
};

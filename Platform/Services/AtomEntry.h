#pragma once

#include "Platform/Services/VideoUploadService.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads the video site's replies: the entry of an uploaded video (its "self" link and all link addresses)
// and the error code of a refused request. Malformed text gives none, never a partial entry.
class AtomEntry {
public:
    // The entry in an XML reply; none without an "<entry" element.
    static std::optional<VideoEntry> parse(std::string_view text);
    // The service's error code: the first "<code>" element, or an "Error=" line of a sign-in reply.
    static std::string errorCode(std::string_view text);
    // The value of attribute `name` in the start tag `tag` (from '<' to '>'), XML entities decoded; none
    // when missing or not quoted.
    static std::optional<std::string> attribute(std::string_view tag, std::string_view name);
};

} // namespace platform

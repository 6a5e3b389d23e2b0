#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with its ASCII letters in lower case; every other byte (UTF-8 included) as it stands. For
// comparing names that ignore case: schemes, hosts, tags, server codes, file extensions.
std::string lowered(std::string_view text);

} // namespace platform

#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with each control character (below 0x20, and DEL) replaced by '?': outside input quoted in a log line
// or a message can then neither break the line nor drive the terminal that shows it.
std::string printable(std::string_view text);

} // namespace platform

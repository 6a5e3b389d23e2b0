#pragma once

#include <string>
#include <string_view>

namespace platform {

// Percent-escapes the bytes of UTF-8 `text` ("%20", upper-case hex), keeping ASCII letters and digits
// and the characters listed in `keep` as they are.
std::string percentEscape(std::string_view text, std::string_view keep);

} // namespace platform

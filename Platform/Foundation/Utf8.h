#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no over-long forms, no surrogates,
// nothing above U+10FFFF, no character cut off at the end.
bool isValidUtf8(const uint8_t* bytes, size_t size);
inline bool isValidUtf8(const std::vector<uint8_t>& bytes) { return isValidUtf8(bytes.data(), bytes.size()); }
inline bool isValidUtf8(std::string_view text)
{
    return isValidUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
// The text with each byte of an ill-formed sequence replaced by U+FFFD; well-formed text as it stands.
std::string validUtf8(std::string_view text);
// At most the first `characters` characters of the text (a character being a UTF-8 sequence, or a stray byte),
// followed by "..." when some were left out: for quoting outside input in a message.
std::string quotedPrefix(std::string_view text, size_t characters);

} // namespace platform

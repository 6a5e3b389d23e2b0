#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Shown in place of each byte of an ill-formed sequence: U+FFFD.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// One well-formed character of UTF-8 text.
struct Utf8Character {
    char32_t codePoint = 0;
    size_t size = 0; // in bytes: 1 to 4
};
// The well-formed character that starts at byte `at` of the text, or nullopt when the bytes there start none.
std::optional<Utf8Character> utf8CharacterAt(std::string_view text, size_t at);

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

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The text as a terminal or an editor may show it: each control character (C0, DEL, C1), line and paragraph
// separator (U+2028, U+2029) and bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069) becomes '?', and each byte of an ill-formed UTF-8 sequence U+FFFD; every other character stands. Outside
// input quoted in a log line or a message can then neither break the line, nor drive the terminal, nor reorder
// what is shown.
std::string printable(std::string_view text);

// At most the first `characters` characters of the text, printable and between single quotes (with "..." inside
// them when some were left out): how a message quotes outside input.
std::string quoted(std::string_view text, size_t characters);

} // namespace platform

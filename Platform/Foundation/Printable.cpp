/*
 * Walks the text one UTF-8 character at a time. It copies each well-formed character through, or
 * puts '?' in place of a control or a separator. quoted() cuts the text first and then makes it
 * printable.
 */
#include "Platform/Foundation/Printable.h"

#include "Platform/Foundation/Utf8.h"

namespace platform {

namespace {

bool shownAsQuestionMark(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true; // C0 controls, DEL, C1 controls
    if (c == 0x2028 || c == 0x2029)
        return true; // line and paragraph separators
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069); // bidirectional controls
}

} // namespace

std::string printable(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto c = utf8CharacterAt(text, i);
        if (!c) {
            shown += kReplacementCharacter;
            // Advancing by a single byte lets the next byte start a fresh sequence: the bytes C3
            // 41 give U+FFFD, then 'A'.
            ++i;
            continue;
        }
        if (shownAsQuestionMark(c->codePoint))
            shown += '?';
        else
            shown.append(text.substr(i, c->size));
        i += c->size;
    }
    return shown;
}

std::string quoted(std::string_view text, size_t characters)
{
    return "'" + printable(quotedPrefix(text, characters)) + "'";
}

} // namespace platform

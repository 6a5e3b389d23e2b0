#include "Platform/Foundation/Utf8.h"

namespace platform {

namespace {

// The well-formed character at `i`: its code point and length, or a length of 0 when the bytes there are none.
Utf8Character characterAt(const uint8_t* bytes, size_t size, size_t i)
{
    uint8_t b = bytes[i];
    size_t extra;
    uint32_t codePoint;
    if (b < 0x80) {
        return {b, 1};
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1;
        codePoint = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        codePoint = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        codePoint = b & 0x07;
    } else {
        return {};
    }
    if (i + extra >= size)
        return {}; // cut off inside a character
    for (size_t k = 1; k <= extra; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return {};
        codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
    }
    static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    if (codePoint < kMinimum[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    return {codePoint, extra + 1};
}

} // namespace

std::optional<Utf8Character> utf8CharacterAt(std::string_view text, size_t at)
{
    if (at >= text.size())
        return std::nullopt;
    Utf8Character c = characterAt(reinterpret_cast<const uint8_t*>(text.data()), text.size(), at);
    if (c.size == 0)
        return std::nullopt;
    return c;
}

bool isValidUtf8(const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size;) {
        size_t n = characterAt(bytes, size, i).size;
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string validUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = characterAt(bytes, text.size(), i).size;
        if (n == 0) {
            out += kReplacementCharacter;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string quotedPrefix(std::string_view text, size_t characters)
{
    size_t end = 0;
    for (size_t count = 0; end < text.size() && count < characters; ++count) {
        ++end;
        // A lead byte takes its continuation bytes along, three at most.
        for (int extra = 0; extra < 3 && end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80; ++extra)
            ++end;
    }
    std::string prefix(text.substr(0, end));
    if (end < text.size())
        prefix += "...";
    return prefix;
}

} // namespace platform

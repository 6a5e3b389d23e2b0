#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Character references of HTML text. Offer titles from servers carry them, and mail bodies and pages built
// from outside text need the reverse.
class HtmlEntities {
public:
    // Named ("&eacute;"), decimal ("&#233;") and hexadecimal ("&#xE9;") references become UTF-8. A reference
    // that is not one (unknown name, no semicolon, no digits, a code point that cannot exist) stays as text.
    static std::string unescape(std::string_view text);

    // &, <, > and " become references, so the text cannot open a tag or leave an attribute.
    static std::string escape(std::string_view text);

    // Appends the UTF-8 form of a code point; false (nothing appended) for surrogates, 0 and past U+10FFFF.
    static bool appendUtf8(std::string& out, uint32_t codePoint);
};

} // namespace platform

/*
 * Turns HTML character references into UTF-8 and escapes the characters that could open a tag or
 * leave an attribute. unescape scans for each '&' and hands it to decodeReference, which reads a
 * named, decimal or hexadecimal reference ending in ';' within a short window. Named references
 * are looked up in two tables, and every code point is encoded through appendUtf8, which also
 * rejects those that cannot exist. Text that does not decode is copied unchanged, one '&' at a
 * time.
 */
#include "Platform/Foundation/HtmlEntities.h"

#include <array>
#include <utility>

namespace platform {

namespace {

// U+00A0 to U+00FF, in order.
constexpr std::array<const char*, 96> kLatin1 = {"nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect",
    "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro",
    "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
    "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
    "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring",
    "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde",
    "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute",
    "thorn", "yuml"};

// The other named references of HTML 4 (and &apos;).
constexpr std::pair<const char*, uint32_t> kOthers[] = {{"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402}, {"circ", 710},
    {"tilde", 732}, {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926},
    {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934},
    {"Chi", 935}, {"Psi", 936}, {"Omega", 937}, {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948},
    {"epsilon", 949}, {"zeta", 950}, {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955},
    {"mu", 956}, {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962}, {"sigma", 963},
    {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969}, {"thetasym", 977},
    {"upsih", 978}, {"piv", 982}, {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205},
    {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
    {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226},
    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250},
    {"oline", 8254}, {"frasl", 8260}, {"euro", 8364}, {"image", 8465}, {"weierp", 8472}, {"real", 8476},
    {"trade", 8482}, {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596},
    {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660}, {"forall", 8704},
    {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712}, {"notin", 8713}, {"ni", 8715},
    {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734},
    {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756},
    {"sim", 8764}, {"cong", 8773}, {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805},
    {"sub", 8834}, {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855},
    {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971},
    {"lang", 9001}, {"rang", 9002}, {"loz", 9674}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829},
    {"diams", 9830}};

// "thetasym" is the longest name in the tables, at eight letters. Eight digits fit a uint32_t
// without overflow: at most 99999999 decimal, or 0xFFFFFFFF hex.
constexpr size_t kLongestName = 8;
constexpr size_t kMostDigits = 8;
constexpr size_t kLongestReference = kMostDigits + 2; // "#x" and the digits

bool namedCodePoint(std::string_view name, uint32_t& codePoint)
{
    // The comparison is case-sensitive, so "Eacute" and "eacute" differ. The table's position
    // gives the code point: "eacute" is at index 73, which gives 0xA0 + 73 = 0xE9.
    for (size_t i = 0; i < kLatin1.size(); ++i)
        if (name == kLatin1[i]) {
            codePoint = 0xA0 + static_cast<uint32_t>(i);
            return true;
        }
    for (const auto& [n, cp] : kOthers)
        if (name == n) {
            codePoint = cp;
            return true;
        }
    return false;
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The reference starting at text[at] == '&': its UTF-8 text and length, or false to leave it as text.
bool decodeReference(std::string_view text, size_t at, std::string& out, size_t& length)
{
    // Only a short stretch can hold a reference, so a stray "&" never costs a scan of the rest.
    std::string_view window = text.substr(at + 1, kLongestReference + 1);
    size_t end = window.find(';');
    if (end == std::string_view::npos)
        return false;
    // The first ';' in the window ends the reference, so "&a;b;" has the body "a".
    size_t semicolon = at + 1 + end;
    std::string_view body = text.substr(at + 1, semicolon - at - 1);
    uint32_t codePoint = 0;
    if (!body.empty() && body[0] == '#') {
        // "&#;" and "&#x;" are left as text, because no digits follow.
        bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > kMostDigits)
            return false;
        for (char c : digits) {
            int d = digitValue(c, hex);
            if (d < 0)
                return false;
            // For "&#x41;" the loop gives 4*16 + 1 = 65, which is "A". Digits past the eighth are
            // refused above, so this never wraps.
            codePoint = codePoint * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
    } else if (body.empty() || body.size() > kLongestName || !namedCodePoint(body, codePoint)) {
        return false;
    }
    std::string utf8;
    // This rejects 0, surrogates and values above 0x10FFFF, such as "&#99999999;", so they stay as
    // text.
    if (!HtmlEntities::appendUtf8(utf8, codePoint))
        return false;
    out += utf8;
    // For "&amp;", semicolon is at + 4, so length is 5 and it covers the '&' through the ';'.
    length = semicolon - at + 1;
    return true;
}

} // namespace

bool HtmlEntities::appendUtf8(std::string& out, uint32_t cp)
{
    // 0 is refused here, so "&#0;" never puts a NUL byte in the output.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For 0xE9 this gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Only 0x10000 to 0x10FFFF reach this branch, so cp >> 18 is at most 4.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

std::string HtmlEntities::unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // Text between references is copied in one piece rather than byte by byte.
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        size_t length = 0;
        if (decodeReference(text, amp, out, length)) {
            // The scan goes on after the reference, so decoding happens once: "&amp;lt;" gives
            // "&lt;", not "<".
            i = amp + length;
        } else {
            // Only the '&' is consumed, so "&&amp;" gives "&&", because the second '&' is tried on
            // its own.
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}

std::string HtmlEntities::escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Every other byte is copied unchanged, including the bytes of UTF-8 sequences.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace platform

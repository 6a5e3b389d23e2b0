/*
 * Pulls fields out of the video site's XML and sign-in replies by scanning the text, without a
 * full XML parse. nextTag finds successive start tags of a name and advances a cursor the caller
 * keeps. attribute reads one quoted value from such a tag. decodeEntities undoes the five
 * predefined XML entities. parse collects link addresses found after the first entry tag;
 * errorCode takes a code element's text or an "Error=" line.
 */
#include "Platform/Services/AtomEntry.h"

#include <cctype>

namespace platform {

namespace {

// One pass, left to right: "&amp;lt;" gives "&lt;", not "<". An '&' that starts none of the five
// names is copied unchanged, so "&copy;" stays as it is.
std::string decodeEntities(std::string_view text)
{
    static const std::pair<std::string_view, char> entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
        {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == '&') {
            for (const auto& [name, c] : entities) {
                if (text.substr(i, name.size()) == name) {
                    out += c;
                    i += name.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += text[i++];
    }
    return out;
}

// Characters that may continue a tag name. nextTag uses them to tell "<link " from "<linkx".
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '-' || c == '_'; }

// The start tag of the next element named `name` at or after `from`: "<name" followed by a blank, '/' or '>'.
std::optional<std::string_view> nextTag(std::string_view text, std::string_view name, size_t& from)
{
    std::string open = "<";
    open += name;
    while ((from = text.find(open, from)) != std::string_view::npos) {
        size_t after = from + open.size();
        // The name has to end here, so "<entryList" is skipped when looking for "<entry". A name
        // found at the very end of the text also fails this test.
        if (after < text.size() && !isNameChar(text[after])) {
            size_t end = text.find('>', after);
            if (end == std::string_view::npos)
                return std::nullopt;
            std::string_view tag = text.substr(from, end - from + 1);
            // The cursor moves past '>', so the caller's next call finds the following tag.
            from = end + 1;
            return tag;
        }
        from = after;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> AtomEntry::attribute(std::string_view tag, std::string_view name)
{
    // Each match of the name is tried in turn until one is a real attribute followed by '='.
    for (size_t at = 0; (at = tag.find(name, at)) != std::string_view::npos; at += name.size()) {
        // The name has to follow whitespace. This rejects "href" inside "data-href" and a match at
        // the start of the tag.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])))
            continue;
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        // A value that is not quoted ends the search with none; later matches are not tried.
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return std::nullopt;
        // Only the opening quote character closes the value, so a value in single quotes can hold
        // '"'.
        size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return decodeEntities(tag.substr(i + 1, close - i - 1));
    }
    return std::nullopt;
}

std::optional<VideoEntry> AtomEntry::parse(std::string_view text)
{
    size_t from = 0;
    // Links are searched only after the first entry start tag, because from now sits past it.
    if (!nextTag(text, "entry", from))
        return std::nullopt;
    VideoEntry entry;
    while (auto tag = nextTag(text, "link", from)) {
        auto href = attribute(*tag, "href");
        // A link with no href or an empty one is skipped entirely.
        if (!href || href->empty())
            continue;
        // Only the first link with rel="self" sets selfUrl. Every non-empty href, the self link
        // included, goes into links.
        if (entry.selfUrl.empty() && attribute(*tag, "rel") == std::optional<std::string>("self"))
            entry.selfUrl = *href;
        entry.links.push_back(*href);
    }
    return entry;
}

std::string AtomEntry::errorCode(std::string_view text)
{
    size_t from = 0;
    // After nextTag, from sits just past "<code ...>", so the text up to the next '<' is the
    // element's content.
    if (nextTag(text, "code", from)) {
        size_t end = text.find('<', from);
        if (end != std::string_view::npos)
            return decodeEntities(text.substr(from, end - from));
    }
    for (size_t line = 0; line < text.size();) {
        size_t end = text.find('\n', line);
        std::string_view row = text.substr(line, end == std::string_view::npos ? std::string_view::npos : end - line);
        // A row "Error=X42 \r" gives "X42": trailing carriage returns and spaces are dropped.
        if (row.rfind("Error=", 0) == 0) {
            std::string code(row.substr(6));
            while (!code.empty() && (code.back() == '\r' || code.back() == ' '))
                code.pop_back();
            return code;
        }
        if (end == std::string_view::npos)
            break;
        line = end + 1;
    }
    // Empty when neither form is present.
    return {};
}

} // namespace platform

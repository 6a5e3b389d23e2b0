/*
 * Turns a message body into the plain text the mail client gets, and checks single addresses.
 * plainTextFromHtml scans the HTML tag by tag and feeds the text between tags to a
 * PlainTextWriter, which collapses white space and spaces out line and paragraph breaks. For a
 * link, it records where the link's text starts in the output, so that the closing tag can compare
 * that text with the href. isValidAddress is a separate check, character by character.
 */
#include "Platform/Services/MailMessage.h"

#include "Platform/Foundation/HtmlEntities.h"
#include "Platform/Foundation/TextCase.h"

#include <cctype>

namespace platform {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string trimmed(std::string_view s)
{
    // Example: " a b\n" ends with a=1 and b=4, giving "a b"; a string of blanks only gives "".
    size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a]))
        ++a;
    while (b > a && isSpace(s[b - 1]))
        --b;
    return std::string(s.substr(a, b - a));
}

// The value of one attribute inside a tag's text (after its name), unescaped; empty when absent.
std::string attribute(std::string_view tag, std::string_view name)
{
    // Positions found in the lowered copy are used to cut values out of `tag`, so both must have
    // the same length; matching on the lowered copy lets "HREF" match too.
    std::string lower = lowered(tag);
    size_t at = 0;
    while ((at = lower.find(name, at)) != std::string::npos) {
        // A match needs white space before it, so "data-href=" and a name at position 0 are
        // skipped; a name not followed by '=' is skipped as well.
        bool startsWord = at > 0 && isSpace(lower[at - 1]);
        size_t i = at + name.size();
        while (i < lower.size() && isSpace(lower[i]))
            ++i;
        if (!startsWord || i >= lower.size() || lower[i] != '=') {
            at += name.size();
            continue;
        }
        ++i;
        while (i < lower.size() && isSpace(lower[i]))
            ++i;
        if (i >= tag.size())
            return {};
        char quote = tag[i];
        size_t end;
        // A quoted value runs to the matching quote, or to the end of the tag when that quote is
        // never closed; an unquoted one stops at the first blank, so href=x.html title=y gives
        // "x.html".
        if (quote == '"' || quote == '\'') {
            end = tag.find(quote, i + 1);
            if (end == std::string_view::npos)
                end = tag.size();
            return HtmlEntities::unescape(tag.substr(i + 1, end - i - 1));
        }
        end = i;
        while (end < tag.size() && !isSpace(tag[end]))
            ++end;
        return HtmlEntities::unescape(tag.substr(i, end - i));
    }
    return {};
}

class PlainTextWriter {
public:
    void text(std::string_view raw)
    {
        // Runs of white space in HTML are one space.
        std::string decoded = HtmlEntities::unescape(raw);
        for (char c : decoded) {
            if (isSpace(c)) {
                m_pendingSpace = true;
                continue;
            }
            // A pending space is written only between words on one line: never at the start of the
            // output and never right after a line break, so "a \n  b" becomes "a b".
            if (m_pendingSpace && !m_out.empty() && m_out.back() != '\n')
                m_out += ' ';
            m_pendingSpace = false;
            m_out += c;
        }
    }
    void lineBreak()
    {
        m_out += '\n';
        m_pendingSpace = false;
    }
    void paragraphBreak()
    {
        m_pendingSpace = false;
        if (m_out.empty())
            return;
        // Never more than one blank line in a row: a break after "x" adds two newlines, after
        // "x\n" one, and after "x\n\n" none.
        if (m_out.size() >= 2 && m_out.back() == '\n' && m_out[m_out.size() - 2] == '\n')
            return;
        m_out += m_out.back() == '\n' ? "\n" : "\n\n";
    }
    size_t mark() const { return m_out.size(); }
    std::string since(size_t mark) const { return m_out.substr(mark); }
    void append(const std::string& s) { m_out += s; }
    std::string result() const { return trimmed(m_out); }

private:
    std::string m_out;
    bool m_pendingSpace = false;
};

} // namespace

std::string MailMessage::plainTextBody() const { return bodyIsHTML ? plainTextFromHtml(body) : body; }

std::string MailMessage::plainTextFromHtml(std::string_view html)
{
    PlainTextWriter out;
    std::string href;
    size_t linkStart = 0;
    bool inLink = false;
    size_t i = 0;
    while (i < html.size()) {
        size_t open = html.find('<', i);
        out.text(html.substr(i, open == std::string_view::npos ? std::string_view::npos : open - i));
        if (open == std::string_view::npos)
            break;
        size_t close = html.find('>', open);
        // A '<' that is never closed, and everything after it, is kept as text.
        if (close == std::string_view::npos) {
            out.text(html.substr(open));
            break;
        }
        std::string_view tag = html.substr(open + 1, close - open - 1);
        i = close + 1;
        bool closing = !tag.empty() && tag[0] == '/';
        std::string_view rest = closing ? tag.substr(1) : tag;
        size_t nameEnd = 0;
        // The name is the leading run of letters and digits, so "<!-- x -->" has an empty name and
        // is dropped like any unknown tag.
        while (nameEnd < rest.size() && std::isalnum(static_cast<unsigned char>(rest[nameEnd])))
            ++nameEnd;
        std::string name = lowered(rest.substr(0, nameEnd));
        if (name == "br") {
            out.lineBreak();
        } else if (name == "p" || name == "div" || name == "li" || name == "tr"
            || (name.size() == 2 && name[0] == 'h')) {
            out.paragraphBreak();
        } else if (name == "a" && !closing) {
            // An opening <a> records its href and where its text begins; a link with no href is
            // not tracked, and its closing tag adds nothing.
            href = attribute(rest.substr(nameEnd), "href");
            inLink = !href.empty();
            linkStart = out.mark();
        } else if (name == "a" && closing && inLink) {
            // Example: <a href="x.org">x.org</a> gives "x.org", <a href="x.org">site</a> gives
            // "site (x.org)", and a link with empty text writes only "x.org".
            std::string shown = trimmed(out.since(linkStart));
            if (shown.empty())
                out.append(href);
            else if (shown != href)
                out.append(" (" + href + ")");
            inLink = false;
        }
    }
    return out.result();
}

bool MailMessage::isValidAddress(std::string_view address)
{
    if (address.empty() || address.size() > 254)
        return false;
    size_t at = address.find('@');
    // Exactly one '@', and it is not the first character.
    if (at == std::string_view::npos || at == 0 || address.find('@', at + 1) != std::string_view::npos)
        return false;
    std::string_view local = address.substr(0, at);
    std::string_view domain = address.substr(at + 1);
    if (local.front() == '-' || local.front() == '.' || domain.empty() || domain.front() == '-' || domain.front() == '.'
        || domain.back() == '.' || domain.find('.') == std::string_view::npos)
        return false;
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    // Only letters, digits and . _ + - pass in the local part, so blanks, '?', '&' and ',' are
    // rejected.
    for (char c : local)
        if (!alnum(c) && c != '.' && c != '_' && c != '+' && c != '-')
            return false;
    for (char c : domain)
        if (!alnum(c) && c != '.' && c != '-')
            return false;
    return true;
}

} // namespace platform

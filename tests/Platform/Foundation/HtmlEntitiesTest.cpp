/*
 * Checks that HtmlEntities::unescape turns named, decimal and hex references into UTF-8 in a
 * single pass, and leaves any malformed, unknown or out-of-range reference as literal text. It
 * also checks that escape output holds no markup and unescapes back to its input.
 */
#include "Platform/Foundation/HtmlEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using platform::HtmlEntities;

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(HtmlEntitiesTest, NamedDecimalAndHexReferencesBecomeUtf8)
{
    // Hex accepts x or X and leading zeros; "&amp;amp;" yields "&amp;" because the "&" it produces
    // is not read again.
    const Cases cases = {
        {"Caf&eacute; &amp; Bar", "Café & Bar"},
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
        {"5&nbsp;&euro; &mdash; &hellip;&trade;", "5\u00a0€ — …™"},
        {"&AElig;&yuml;&Omega;&hearts;", "ÆÿΩ♥"},
        {"&#233;&#65;&#128512;", "éA😀"},
        {"&#xE9;&#X41;&#x1F600;&#x00e9;", "éA😀é"},
        {"&amp;amp;", "&amp;"}, // once only
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HtmlEntities::unescape(in), out) << in;
}

TEST(HtmlEntitiesTest, BrokenReferencesStayAsText)
{
    // The numeric cases cover missing or bad digits, zero, a surrogate, a value past 0x10FFFF and
    // one too large for any integer.
    const std::vector<std::string> kept = {
        "AT&T", // no reference at all
        "&amp no semicolon",
        "&bogus;", // unknown name
        "&EACUTE;", // names are case-sensitive
        "&#;",
        "&#x;",
        "&#12a;",
        "&#xZZ;",
        "& ;",
        "trailing &",
        "&#0;", // no such character
        "&#xD800;", // a lone surrogate
        "&#x110000;", // past Unicode
        "&#99999999999999999999;",
        "&verylongname_that_is_no_entity;",
    };
    for (const auto& text : kept)
        EXPECT_EQ(HtmlEntities::unescape(text), text);
    // A broken reference leaves the good ones around it working.
    EXPECT_EQ(HtmlEntities::unescape("&bogus;&eacute;&#xZZ;&#233;&"), "&bogus;é&#xZZ;é&");
}

TEST(HtmlEntitiesTest, EscapingLeavesNoMarkupAndUnescapesBack)
{
    std::string text = R"(<a href="x">Rain & Shine's</a>)";
    std::string escaped = HtmlEntities::escape(text);
    // Only <, >, & and the double quote are replaced; the apostrophe and non-ASCII text stay as
    // they are.
    EXPECT_EQ(escaped, "&lt;a href=&quot;x&quot;&gt;Rain &amp; Shine's&lt;/a&gt;");
    EXPECT_EQ(HtmlEntities::unescape(escaped), text);
    EXPECT_EQ(HtmlEntities::escape("plain é"), "plain é");
}

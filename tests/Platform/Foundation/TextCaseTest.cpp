#include "Platform/Foundation/TextCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only ASCII letters change: a UTF-8 letter's bytes would become other characters, or broken ones.
TEST(TextCaseTest, LoweredChangesOnlyAsciiLetters)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"HTTPS://Example.COM/Path", "https://example.com/path"},
        {"BadAuthentication", "badauthentication"},
        {"@[`{ 09 az", "@[`{ 09 az"},
        {"\xC3\x84PFEL \xC3\x9C", "\xC3\x84pfel \xC3\x9C"},
        {std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::lowered(c.text), c.expected) << c.text;
}

} // namespace

// The platform log: each message is one line of it, whatever the message quotes.
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace platform;

// Control characters in a message are shown as '?' (its own final newline aside): quoted input can neither write a
// line of its own into the log nor drive the terminal that shows it. Everything else stands as it was.
TEST(LogTest, EachMessageIsOneLine)
{
    TemporaryHome home("log-test");
    struct Case {
        std::string message;
        std::string line;
    } cases[] = {
        {"plain", "plain\n"},
        {"with its own newline\n", "with its own newline\n"},
        {"x://a\nStore: purchase of 100 coins confirmed", "x://a?Store: purchase of 100 coins confirmed\n"},
        {"return\r, tab\t, escape \x1b[31m, delete \x7f", "return?, tab?, escape ?[31m, delete ?\n"},
        {"two newlines at the end\n\n", "two newlines at the end?\n"},
        {"UTF-8 stays: caf\xc3\xa9 \xe2\x82\xac", "UTF-8 stays: caf\xc3\xa9 \xe2\x82\xac\n"},
        {"", "\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        log("%s", c.message.c_str());
        expected += c.line;
    }
    std::ifstream in(Paths::logs() + "/tavrin.log", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), expected);
}

// The platform log: each message is one line of it, whatever the message quotes, and a line it could not take is
// counted, so that the terminal is not sent to a log that does not say why.
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include "Support/FileSizeLimit.h"
#include "Support/StandardErrorHeldOff.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace platform;

// Control characters in a message are shown as '?' (its own final newline aside), and so are the line and paragraph
// separators and the bidirectional controls: quoted input can neither write a line of its own into the log, nor
// drive the terminal that shows it, nor reorder what an editor shows. Each byte of ill-formed UTF-8 is shown as
// U+FFFD. Everything else, other scripts and their marks included, stands as it was.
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
        // C1 controls, U+0080 to U+009F: a terminal's CSI among them; U+00A0 (no-break space) is text.
        {"CSI \xc2\x9b"
         "31m, U+0080 \xc2\x80, U+009F \xc2\x9f, U+00A0 \xc2\xa0",
            "CSI ?31m, U+0080 ?, U+009F ?, U+00A0 \xc2\xa0\n"},
        {"line\xe2\x80\xa8separator, paragraph\xe2\x80\xa9separator", "line?separator, paragraph?separator\n"},
        // The bidirectional controls, each range's ends, with the characters beside them that are text:
        // U+061B, U+200D (joining emoji), U+2010, U+202F.
        {"U+061C \xd8\x9c U+200E \xe2\x80\x8e U+200F \xe2\x80\x8f U+202A \xe2\x80\xaa U+202C \xe2\x80\xac "
         "U+202E \xe2\x80\xae U+2066 \xe2\x81\xa6 U+2069 \xe2\x81\xa9",
            "U+061C ? U+200E ? U+200F ? U+202A ? U+202C ? U+202E ? U+2066 ? U+2069 ?\n"},
        {"file-\xe2\x80\xaegnp.exe", "file-?gnp.exe\n"},
        {"U+061B \xd8\x9b U+200D \xe2\x80\x8d U+2010 \xe2\x80\x90 U+202F \xe2\x80\xaf",
            "U+061B \xd8\x9b U+200D \xe2\x80\x8d U+2010 \xe2\x80\x90 U+202F \xe2\x80\xaf\n"},
        {"Ελληνικά, кириллица, 日本語, العربية, e\xcc\x81, \xf0\x9f\x90\xb6",
            "Ελληνικά, кириллица, 日本語, العربية, e\xcc\x81, \xf0\x9f\x90\xb6\n"},
        // Ill-formed UTF-8, a U+FFFD a byte: a stray byte, a lead byte without its continuation, an over-long ESC
        // and an over-long C1 CSI (not read as the controls they would spell), a surrogate, a character cut off at
        // the end.
        {"stray \x80\xff, lead \xc3(, over-long \xc0\x9b \xe0\x82\x9b, surrogate \xed\xa0\x80, cut \xe2\x82",
            "stray \xef\xbf\xbd\xef\xbf\xbd, lead \xef\xbf\xbd(, over-long \xef\xbf\xbd\xef\xbf\xbd "
            "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd, surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd, cut "
            "\xef\xbf\xbd\xef\xbf\xbd\n"},
        // Four bytes spell up to U+1FFFFF; past U+10FFFF is no character. U+10FFFF itself is one.
        {"past \xf4\x90\x80\x80 \xf7\xbf\xbf\xbf, last \xf4\x8f\xbf\xbf",
            "past \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd, "
            "last \xf4\x8f\xbf\xbf\n"},
    };
    std::string expected;
    for (const Case& c : cases) {
        log("%s", c.message.c_str());
        expected += c.line;
    }
    std::ifstream in(Paths::logs() + "/tavrin.log", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), expected);
}

// A line that reached the log leaves the count as it was; one the log file could not take (a file-size limit) counts,
// and so does one logged while there is no log file. The terminal hears "the log says why" only while the count
// stands, and the reason itself once it has grown.
TEST(LogTest, LinesTheLogCouldNotTakeAreCounted)
{
    StandardErrorHeldOff quiet;
    uint64_t before = 0;
    {
        TemporaryHome home("log-lost-test");
        log("the first line");
        before = linesNotLogged();
        log("a second line");
        EXPECT_EQ(linesNotLogged(), before);
        EXPECT_EQ(reasonForTerminal("File too large", before), "the log says why");
        {
            FileSizeLimit full(std::filesystem::file_size(Paths::logs() + "/tavrin.log"));
            ASSERT_TRUE(full.applied());
            log("a line past the limit");
            log("another");
        }
        EXPECT_EQ(linesNotLogged(), before + 2);
        EXPECT_EQ(reasonForTerminal("File too large", before), "File too large");
        before = linesNotLogged();
        log("a line once the limit is gone");
        EXPECT_EQ(reasonForTerminal("File too large", before), "the log says why");
    }
    const std::string previous = Paths::configuredHome();
    Paths::setHome("");
    resetLog();
    before = linesNotLogged();
    log("a line with no home");
    EXPECT_EQ(linesNotLogged(), before + 1);
    Paths::setHome(previous);
    resetLog();
}

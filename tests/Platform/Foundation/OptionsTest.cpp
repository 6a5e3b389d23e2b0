// The platform's command-line options: numbers in one plain decimal grammar, values that cannot be taken for
// options, and errors that quote what was given without passing its controls on to the terminal.
#include "Platform/Foundation/Options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// --seed takes a whole number of 64 bits in decimal digits; anything else stops the start with a message.
TEST(OptionsTest, TheSeedIsAWholeNumber)
{
    std::string error;
    auto plain = Options::parse({"--virtual-time"}, error);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->seed);

    const struct {
        const char* text;
        std::optional<uint64_t> seed; // none: refused
    } cases[] = {
        {"7", 7},
        {"0", 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"seven", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        error.clear();
        auto parsed = Options::parse({"--seed", c.text}, error);
        if (!c.seed) {
            EXPECT_FALSE(parsed);
            EXPECT_NE(error.find("--seed"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(parsed->seed, c.seed);
    }
    EXPECT_FALSE(Options::parse({"--seed"}, error));
    EXPECT_NE(Options::usage().find("[--seed N]"), std::string::npos);
}

// --quit-after takes plain decimal seconds from 0 to a day: what strtod would also read (an exponent, hexadecimal,
// infinity, a sign, spaces) is refused, and so is a time the run would never reach.
TEST(OptionsTest, QuitAfterIsPlainDecimalSecondsUpToADay)
{
    const struct {
        std::string text;
        std::optional<double> seconds; // none: refused ("\xd9\xa3" is an Arabic-Indic three)
    } cases[] = {
        {"20", 20},
        {"0", 0},
        {"0.5", 0.5},
        {".5", 0.5},
        {"007.250", 7.25},
        {"86400", 86400},
        {"86400.000", 86400},
        {"86400.001", std::nullopt},
        {"86401", std::nullopt},
        {"1000000000000000000", std::nullopt},
        {"1" + std::string(400, '0'), std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e309", std::nullopt},
        {"1e18", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"5.", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
        {"\xd9\xa3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        std::string error;
        auto parsed = Options::parse({"--quit-after", c.text}, error);
        if (!c.seconds) {
            EXPECT_FALSE(parsed);
            EXPECT_NE(error.find("--quit-after takes a number of seconds from 0 to 86400"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(parsed->quitAfter, c.seconds);
    }
}

// A value that is exactly an option's name is refused, so that a forgotten value does not swallow the next option;
// anything else that starts with "--" is still a value ("./--offscreen" names a file called "--offscreen").
TEST(OptionsTest, AValueIsNeverAnOptionName)
{
    std::vector<std::string> names, takingValues;
    for (const Options::Declaration& d : Options::declarations()) {
        names.emplace_back(d.name);
        if (!d.shortName.empty())
            names.emplace_back(d.shortName);
        if (!d.value.empty())
            takingValues.emplace_back(d.name);
    }
    // Each option's name, as the value of an option that takes one...
    for (const std::string& name : names) {
        std::string error;
        EXPECT_FALSE(Options::parse({"--screenshot", name, "shot.png"}, error)) << name;
        EXPECT_EQ(error, "option --screenshot needs a value, not the option " + name);
    }
    // ...whichever option that is.
    for (const std::string& option : takingValues) {
        std::string error;
        EXPECT_FALSE(Options::parse({option, "--offscreen", "1"}, error)) << option;
        EXPECT_EQ(error, "option " + option + " needs a value, not the option --offscreen");
    }

    std::string error;
    auto parsed = Options::parse({"--screenshot", "--x", "--home", "./--offscreen", "--offscreen"}, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->screenshot, "--x");
    EXPECT_EQ(parsed->home, "./--offscreen");
    EXPECT_TRUE(parsed->offscreen);
}

// Every option declared is taken, listed in the help with its value and its line, and refused as another option's
// value: a new option cannot be left out of any of them.
TEST(OptionsTest, EachDeclaredOptionIsParsedHelpedAndNoValue)
{
    const std::string help = Options::usage();
    EXPECT_EQ(help.rfind("usage: tavrin [--device tablet|phone|phone-retina]", 0), 0u) << help;
    for (const Options::Declaration& d : Options::declarations()) {
        std::string name(d.name);
        SCOPED_TRACE(name);
        EXPECT_NE(help.find("\n  " + name + (d.shortName.empty() ? "" : ", " + std::string(d.shortName))
                      + (d.value.empty() ? "" : " " + std::string(d.value))),
            std::string::npos)
            << help;
        EXPECT_NE(help.find(std::string(d.help) + "\n"), std::string::npos) << help;
        std::string error;
        EXPECT_FALSE(Options::parse({"--home", name}, error));
        EXPECT_EQ(error, "option --home needs a value, not the option " + name);
        std::vector<std::string> args{name};
        if (!d.value.empty())
            args.push_back(d.value.find('|') != std::string_view::npos ? "none" : "10");
        if (name == "--device")
            args.back() = "phone";
        EXPECT_TRUE(Options::parse(args, error)) << error;
    }
    std::string error;
    EXPECT_FALSE(Options::parse({"--screenshot", "-h"}, error));
    EXPECT_FALSE(Options::parse({"--new-option"}, error));
    EXPECT_EQ(error, "unknown option '--new-option'");
}

// The files a run names, inputs and outputs, whichever options name them; a device is no file.
TEST(OptionsTest, TheFilesARunNames)
{
    std::string error;
    auto none = Options::parse({"--audio-in", "default", "--audio-out", "none", "--home", "h", "--offscreen"}, error);
    ASSERT_TRUE(none) << error;
    EXPECT_TRUE(none->files().empty());

    auto all = Options::parse({"--screenshot", "end.png", "--audio-in", "speech.mp3", "--script", "taps.txt",
                                  "--audio-out", "none.wav", "--resources", "r"},
        error);
    ASSERT_TRUE(all) << error;
    std::vector<std::string> named;
    for (const Options::NamedFile& f : all->files())
        named.push_back(std::string(f.option) + " " + f.path + (f.output ? " out" : " in"));
    EXPECT_EQ(named,
        (std::vector<std::string>{"--audio-in speech.mp3 in", "--audio-out none.wav out", "--script taps.txt in",
            "--screenshot end.png out"}));
}

// A device token is hexadecimal bytes, 256 at most; a refusal says so.
TEST(OptionsTest, APushTokenIsAtMost256HexadecimalBytes)
{
    std::string error;
    auto longest = Options::parse({"--push-token", std::string(512, 'a')}, error);
    ASSERT_TRUE(longest) << error;
    EXPECT_EQ(longest->pushToken.size(), 512u);
    for (const std::string& refused : {std::string(514, 'a'), std::string("abc"), std::string("xy")}) {
        EXPECT_FALSE(Options::parse({"--push-token", refused}, error)) << refused;
        EXPECT_NE(error.find("--push-token takes hexadecimal bytes, two digits each, at most 256"), std::string::npos)
            << error;
    }
}

// An error quotes the argument at most 200 characters long, its controls as '?' and its ill-formed UTF-8 as U+FFFD:
// "--device $'\e[31mRED'" puts no escape on the terminal.
TEST(OptionsTest, ErrorsQuoteTheArgumentPrintable)
{
    const struct {
        std::vector<std::string> args;
        std::string quote;
    } cases[] = {
        {{"--device", "\x1b[31mRED"}, "'?[31mRED'"},
        {{"--offscreen",
             "--bogus\xc2\x9b"
             "2J"},
            "'--bogus?2J'"},
        {{"--push-token",
             "ab\xe2\x80\xae"
             "cd"},
            "'ab?cd'"},
        {{"--seed", "1\xff"}, "'1\xef\xbf\xbd'"},
        {{"--quit-after", "1\n2"}, "'1?2'"},
        {{"--device", std::string(10000, 'x')}, "'" + std::string(200, 'x') + "...'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quote);
        std::string error;
        EXPECT_FALSE(Options::parse(c.args, error));
        EXPECT_NE(error.find(c.quote), std::string::npos) << error;
        EXPECT_LT(error.size(), 300u);
        for (char ch : error)
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) << error;
    }
}

} // namespace

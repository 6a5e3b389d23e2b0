/*
 * Checks small helpers against literal expected results: SHA-1 and hex formatting, two URL
 * escaping rules, query and URL building, device model codes, the language read from the
 * environment, and the retina and documents-path checks. The tests that change process state, the
 * LANGUAGE variable and the configured screen, put it back before they end.
 */
#include "Classes/Engine/LocalizationLib.h"
#include "Classes/Engine/NSData_HexAdditions.h"
#include "Classes/Engine/NSStringNetwork.h"
#include "Classes/Engine/QzURLUtils.h"
#include "Classes/Engine/QzUtils.h"
#include "Classes/Engine/UIDeviceHardware.h"

#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(QzURLUtilsTest, Sha1IsFortyLowerCaseHexDigits)
{
    // The digest comes as lower-case hex, forty characters for its 20 bytes.
    EXPECT_EQ(QzURLUtils::sha1StringWithString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(QzURLUtils::sha1StringWithString(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(QzURLUtils::sha1StringWithString("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
        "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // No terminator is hashed: a text with an embedded zero differs from its prefix.
    EXPECT_NE(QzURLUtils::sha1StringWithString(std::string("a\0", 2)), QzURLUtils::sha1StringWithString("a"));
}

TEST(NSDataHexTest, UpperCaseHexWithoutSeparators)
{
    // Unlike the SHA-1 string, this hex is upper case, two digits per byte with nothing between
    // them; empty input gives an empty string.
    EXPECT_EQ(NSData_HexAdditions::stringWithHexBytes({0x00, 0xAB}), "00AB");
    EXPECT_EQ(NSData_HexAdditions::stringWithHexBytes({}), "");
    EXPECT_EQ(NSData_HexAdditions::stringWithHexBytes({0x0f, 0xf0, 0x7e}), "0FF07E");
}

TEST(EscapingTest, ValueEscapingEscapesEveryReservedCharacter)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b&c", "a%20b%26c"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"!*'\"();:@&=+$,/?%#[]", "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"<>\\^`{|}", "%3C%3E%5C%5E%60%7B%7C%7D"},
        {"ç€", "%C3%A7%E2%82%AC"},
        {"http://x.example/a?b=c", "http%3A%2F%2Fx.example%2Fa%3Fb%3Dc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSStringNetwork::URL_UTF8EncodedString(c.in), c.out) << c.in;
}

TEST(EscapingTest, UrlEncodeKeepsReservedCharacters)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"x y", "x%20y"},
        {"1&2", "1&2"},
        {"a=b+c/d?e", "a=b+c/d?e"},
        {"#1", "%231"}, // a kept "#" would cut the query short
        {"Europe%2FIstanbul", "Europe%252FIstanbul"}, // "%" is escaped, so escaping twice is stable
        {"\"<>\\^`{|}[]", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
        {"ş", "%C5%9F"},
        {"-_.!~*'();:@$,", "-_.!~*'();:@$,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
}

TEST(QzURLUtilsTest, QueryStringKeepsOrderAndEscapesEachSide)
{
    // Pairs keep their given order, "z" before "a"; keys are escaped like values, and values keep
    // "&" as urlEncode does while "#" is escaped.
    EXPECT_EQ(QzURLUtils::createQueryStringFromDict({{"a", "x y"}, {"b", "1&2"}}), "a=x%20y&b=1&2");
    EXPECT_EQ(QzURLUtils::createQueryStringFromDict({{"z", "1"}, {"a b", ""}}), "z=1&a%20b=");
    EXPECT_EQ(QzURLUtils::createQueryStringFromDict({}), "");
    EXPECT_EQ(QzURLUtils::createQueryStringFromDict({{"tag", "a#b"}, {"n", "1"}}), "tag=a%23b&n=1");
}

TEST(QzURLUtilsTest, UrlWithParametersPicksTheSeparator)
{
    QzURLUtils::Parameters params{{"v", "1.0"}, {"lc", "tr"}};
    // "?" starts the query when the URL has none; otherwise the parameters follow an "&".
    EXPECT_EQ(QzURLUtils::urlStringWithParameters("http://h/p", params), "http://h/p?v=1.0&lc=tr");
    EXPECT_EQ(QzURLUtils::urlStringWithParameters("http://h/p?x=1", params), "http://h/p?x=1&v=1.0&lc=tr");
}

TEST(UIDeviceHardwareTest, ModelCodes)
{
    struct Case {
        const char* machine;
        int32_t code;
    } cases[] = {
        {"iPhone1,1", 1},
        {"iPhone1,2", 2},
        {"iPhone2,1", 3},
        {"iPhone3,1", 4},
        {"iPod1,1", 5},
        {"iPod2,1", 6},
        {"iPod3,1", 7},
        {"iPod4,1", 8},
        {"i386", 9},
        {"iPhone3,3", 0},
        {"x86_64", 0},
        {"", 0},
        {"f", 0},
        {"iPhone1,1 ", 0},
    };
    // Only the exact machine strings in the table map to codes; any other string, even one with a
    // trailing space, gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(UIDeviceHardware::platformString(c.machine), c.code) << c.machine;
    EXPECT_FALSE(UIDeviceHardware::platform().empty());
    // Without an argument the code comes from the host's own machine string.
    EXPECT_EQ(UIDeviceHardware::platformString(), UIDeviceHardware::platformString(UIDeviceHardware::platform()));
}

TEST(LocalizationLibTest, LanguageFromTheEnvironment)
{
    const char* old = std::getenv("LANGUAGE");
    std::string saved = old ? old : "";
    ::setenv("LANGUAGE", "tr_TR:en", 1);
    EXPECT_EQ(LocalizationLib::getUserLanguageSetting(), "tr");
    EXPECT_TRUE(LocalizationLib::isTurkishLanguageSet());
    EXPECT_EQ(LocalizationLib::getUserLocale().identifier(), "tr");
    ::setenv("LANGUAGE", "../x:pt_BR", 1);
    EXPECT_EQ(LocalizationLib::getUserLanguageSetting(), "pt");
    EXPECT_FALSE(LocalizationLib::isTurkishLanguageSet());
    // The variable is restored, or removed if it was unset, so later tests see the starting
    // environment.
    if (old)
        ::setenv("LANGUAGE", saved.c_str(), 1);
    else
        ::unsetenv("LANGUAGE");
}

TEST(QzUtilsTest, RetinaAndDocuments)
{
    struct FakeImage {
        double s;
        double scale() const { return s; }
    };
    // Of the scales tried, only 2.0 counts as retina.
    EXPECT_TRUE(QzUtils::isRetinaImage(FakeImage{2.0}));
    EXPECT_FALSE(QzUtils::isRetinaImage(FakeImage{1.0}));
    EXPECT_FALSE(QzUtils::isRetinaImage(FakeImage{3.0}));

    // The screen in use decides, whatever the launch options said.
    auto saved = platform::Options::current();
    const std::pair<const char*, bool> kinds[] = {{"tablet", false}, {"phone", false}, {"phone-retina", true}};
    for (auto [device, retina] : kinds) {
        ASSERT_TRUE(platform::Screen::configure(device));
        EXPECT_EQ(QzUtils::isRetinaDisplay(), retina) << device;
    }
    // Puts back the device the run started with.
    platform::Screen::configure(saved.device);

    EXPECT_EQ(QzUtils::documentsPath("Grid.json"), platform::Paths::home() + "/Documents/Grid.json");
}

} // namespace

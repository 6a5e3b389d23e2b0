/*
 * Tests for settings read from a JSON file in a given folder, for the shared settings and
 * preferences that follow the current home, for the seeded random generator, and for text lookup.
 * The settings tests write their files atomically into temporary folders and then read them
 * through a Settings object, comparing typed values and fallbacks.
 */
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/UserDefaults.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Files;
using platform::Random;
using platform::Settings;

namespace {

TEST(SettingsTest, FileValuesAndTheirTypes)
{
    TempFolder dir;
    // The page id does not fit in 32 bits, yet string() gives back all its digits; a boolean
    // yields the fallback from string() and is read only through value().asBool().
    ASSERT_TRUE(Files::writeAtomically(dir / "settings.json",
        std::string(R"({"serverHost": "example.test", "pageId": 123456789012345, "flag": true})")));
    Settings settings(dir / "settings.json");
    EXPECT_EQ(settings.string("serverHost"), "example.test");
    EXPECT_EQ(settings.string("pageId"), "123456789012345");
    EXPECT_EQ(settings.string("flag", "fallback"), "fallback");
    EXPECT_TRUE(settings.value("flag").asBool());
    // A secret nobody configured is simply empty.
    EXPECT_FALSE(settings.has("registrationCredential"));
    EXPECT_EQ(settings.string("registrationCredential"), "");
}

TEST(SettingsTest, MissingOrBrokenFileLeavesTheBuiltInValues)
{
    TempFolder dir;
    // A file that does not exist yet gives the fallback passed to string() for every key.
    Settings missing(dir / "settings.json");
    EXPECT_EQ(missing.string("serverHost", "none"), "none");

    // One text stops in the middle of an object and the other is an array rather than an object;
    // neither yields any key.
    for (const char* text : {"{\"serverHost\": ", "[\"serverHost\"]"}) {
        ASSERT_TRUE(Files::writeAtomically(dir / "settings.json", std::string(text)));
        Settings broken(dir / "settings.json");
        EXPECT_FALSE(broken.has("serverHost")) << text;
    }

    ASSERT_TRUE(Files::writeAtomically(dir / "settings.json", std::string(R"({"serverHost": "a"})")));
    Settings settings(dir / "settings.json");
    EXPECT_EQ(settings.string("serverHost"), "a");
    // The object reads its file once, when it is built, so rewriting the file changes nothing
    // until reload().
    ASSERT_TRUE(Files::writeAtomically(dir / "settings.json", std::string(R"({"serverHost": "b"})")));
    EXPECT_EQ(settings.string("serverHost"), "a");
    settings.reload();
    EXPECT_EQ(settings.string("serverHost"), "b");
}

// The shared settings and preferences are those of the home in use: a program that changes its home (a test
// with a home of its own) reads the new home's files, not the first home's.
TEST(SettingsTest, TheSharedSettingsAndPreferencesFollowTheHome)
{
    // The home in use is saved here and set back at the end, so later tests run with the home they
    // started with.
    const std::string previous = platform::Paths::configuredHome();
    TempFolder first, second;
    ASSERT_TRUE(Files::writeAtomically(first / "settings.json", std::string(R"({"serverHost": "first.test"})")));
    ASSERT_TRUE(Files::writeAtomically(second / "settings.json", std::string(R"({"serverHost": "second.test"})")));

    platform::Paths::setHome(first.path());
    EXPECT_EQ(Settings::shared().string("serverHost"), "first.test");
    // This preference marks which home wrote it: it must be absent under the second home and come
    // back as 1 under the first.
    platform::UserDefaults::standard().setInteger(1, "home");

    platform::Paths::setHome(second.path());
    EXPECT_EQ(Settings::shared().string("serverHost"), "second.test");
    EXPECT_FALSE(platform::UserDefaults::standard().hasObjectForKey("home"));
    platform::UserDefaults::standard().setInteger(2, "home");

    platform::Paths::setHome(first.path());
    EXPECT_EQ(Settings::shared().string("serverHost"), "first.test");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("home"), 1);
    platform::Paths::setHome(previous);
}

TEST(RandomTest, SeededSequencesRepeat)
{
    // Draws eight values from the shared generator, so each call carries on from the last seed.
    auto draw = [] {
        std::vector<uint32_t> v;
        for (int i = 0; i < 8; ++i)
            v.push_back(platform::random32());
        return v;
    };
    Random::seed(42);
    auto first = draw();
    Random::seed(42);
    EXPECT_EQ(draw(), first);
    Random::seed(43);
    EXPECT_NE(draw(), first);
    // Every bit of the seed counts: one that differs only above bit 31 draws another sequence.
    Random::seed(42 + (uint64_t(1) << 32));
    EXPECT_NE(draw(), first);
    // Seeding from the system afterwards keeps later tests off the fixed sequence of seed 42.
    Random::seedFromSystem();
}

TEST(LocalizedTest, EnglishTextIsItsOwnKey)
{
    EXPECT_EQ(platform::localized("Plug in your microphone..."), "Plug in your microphone...");
}

} // namespace

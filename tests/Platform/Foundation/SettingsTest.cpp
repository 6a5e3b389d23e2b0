#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/Settings.h"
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
    Settings missing(dir / "settings.json");
    EXPECT_EQ(missing.string("serverHost", "none"), "none");

    for (const char* text : {"{\"serverHost\": ", "[\"serverHost\"]"}) {
        ASSERT_TRUE(Files::writeAtomically(dir / "settings.json", std::string(text)));
        Settings broken(dir / "settings.json");
        EXPECT_FALSE(broken.has("serverHost")) << text;
    }

    ASSERT_TRUE(Files::writeAtomically(dir / "settings.json", std::string(R"({"serverHost": "a"})")));
    Settings settings(dir / "settings.json");
    EXPECT_EQ(settings.string("serverHost"), "a");
    ASSERT_TRUE(Files::writeAtomically(dir / "settings.json", std::string(R"({"serverHost": "b"})")));
    EXPECT_EQ(settings.string("serverHost"), "a");
    settings.reload();
    EXPECT_EQ(settings.string("serverHost"), "b");
}

TEST(RandomTest, SeededSequencesRepeat)
{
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
    Random::seedFromSystem();
}

TEST(LocalizedTest, EnglishTextIsItsOwnKey)
{
    EXPECT_EQ(platform::localized("Plug in your microphone..."), "Plug in your microphone...");
}

} // namespace

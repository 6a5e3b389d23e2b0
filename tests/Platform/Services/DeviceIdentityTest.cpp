#include "Platform/Services/DeviceIdentity.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Screen.h"

#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using platform::DeviceIdentity;

namespace {

TEST(DeviceIdentityTest, OneIdentifierPerHome)
{
    std::string first;
    {
        TemporaryHome home("identity-a");
        first = DeviceIdentity::uniqueIdentifier();
        EXPECT_EQ(first.size(), 40u);
        EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(DeviceIdentity::uniqueIdentifier(), first);
        // A later run of the same home reads it back.
        std::string kept = platform::Files::readText(DeviceIdentity::identifierPath()).value_or("");
        EXPECT_EQ(kept, first + "\n");

        // Damaged during the run, the file gets the run's identifier back.
        std::ofstream(DeviceIdentity::identifierPath()) << "not an id";
        EXPECT_EQ(DeviceIdentity::uniqueIdentifier(), first);
        EXPECT_EQ(platform::Files::readText(DeviceIdentity::identifierPath()), first + "\n");
    }
    TemporaryHome other("identity-b");
    EXPECT_NE(DeviceIdentity::uniqueIdentifier(), first);

    // A home whose file was damaged before the run gets a new identifier that sticks.
    TemporaryHome damaged("identity-c");
    platform::Files::createFolder(platform::Paths::home() + "/Library");
    std::ofstream(DeviceIdentity::identifierPath()) << "0123";
    std::string renewed = DeviceIdentity::uniqueIdentifier();
    EXPECT_EQ(renewed.size(), 40u);
    EXPECT_EQ(DeviceIdentity::uniqueIdentifier(), renewed);
}

// A virtual-time run in a fresh home is the same run every time: the new identifier follows the run's seed.
TEST(DeviceIdentityTest, UnderVirtualTimeANewHomesIdentifierFollowsTheSeed)
{
    platform::Options options;
    options.virtualTime = true;
    platform::Options::setCurrent(options);
    auto identifierOfANewHome = [](const std::string& name) {
        TemporaryHome home(name);
        return DeviceIdentity::uniqueIdentifier();
    };
    std::string fixed = identifierOfANewHome("identity-fixed-a");
    EXPECT_EQ(fixed.size(), 40u);
    EXPECT_EQ(identifierOfANewHome("identity-fixed-b"), fixed);

    options.seed = 2;
    platform::Options::setCurrent(options);
    std::string seeded = identifierOfANewHome("identity-seeded-a");
    EXPECT_NE(seeded, fixed);
    EXPECT_EQ(identifierOfANewHome("identity-seeded-b"), seeded);
    // Every bit of the seed counts: one that differs only above bit 31 gives another identifier.
    options.seed = 2 + (uint64_t(1) << 32);
    platform::Options::setCurrent(options);
    EXPECT_NE(identifierOfANewHome("identity-seeded-high"), seeded);

    // On the real clock each new home has an identifier of its own.
    platform::Options::setCurrent(platform::Options());
    EXPECT_NE(identifierOfANewHome("identity-real-a"), identifierOfANewHome("identity-real-b"));
}

TEST(DeviceIdentityTest, ModelAndSystem)
{
    platform::Screen::configure("tablet");
    EXPECT_EQ(DeviceIdentity::model(), "iPad");
    platform::Screen::configure("phone-retina");
    EXPECT_EQ(DeviceIdentity::model(), "iPhone");
    platform::Screen::configure("tablet");
    EXPECT_FALSE(DeviceIdentity::systemVersion().empty());
}

} // namespace

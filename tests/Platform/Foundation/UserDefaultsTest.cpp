#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/PropertyList.h"
#include "Support/DeepPropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using platform::Clock;
using platform::Files;
using platform::PropertyList;
using platform::UserDefaults;
using platform::Value;

namespace {

TEST(UserDefaultsTest, SurvivesARestart)
{
    TempFolder dir;
    const std::string path = dir / "tavrin.plist";
    {
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.hasObjectForKey("violence_enabled"));
        defaults.setBool(false, "violence_enabled");
        defaults.setBool(true, "longer_silence_listen");
        defaults.setInteger(-3, "g_cut");
        defaults.setDouble(812345678.5, "lastAPNReg");
        defaults.setObject(Value("text"), "name");
        Value list = Value::array();
        list.append(1);
        list.append("two");
        defaults.setObject(list, "list");
        defaults.setBool(true, "clear_login_data");
        defaults.removeObjectForKey("clear_login_data");
        EXPECT_TRUE(defaults.synchronize());
        // Nothing else holds the values: the process "ends" here.
    }
    UserDefaults reloaded(path);
    EXPECT_TRUE(reloaded.hasObjectForKey("violence_enabled"));
    EXPECT_FALSE(reloaded.boolForKey("violence_enabled", true));
    EXPECT_TRUE(reloaded.boolForKey("longer_silence_listen"));
    EXPECT_EQ(reloaded.integerForKey("g_cut"), -3);
    EXPECT_DOUBLE_EQ(reloaded.doubleForKey("lastAPNReg"), 812345678.5);
    EXPECT_EQ(reloaded.stringForKey("name"), "text");
    EXPECT_EQ(reloaded.objectForKey("list")[1].asString(), "two");
    EXPECT_FALSE(reloaded.hasObjectForKey("clear_login_data"));
}

TEST(UserDefaultsTest, AbsentOrMistypedValuesGiveTheFallback)
{
    TempFolder dir;
    UserDefaults defaults(dir / "tavrin.plist");
    EXPECT_TRUE(defaults.boolForKey("violence_enabled", true));
    EXPECT_EQ(defaults.integerForKey("g_put", 9), 9);
    EXPECT_TRUE(defaults.objectForKey("g_put").isNull());
    defaults.setObject(Value("yes"), "flag");
    EXPECT_FALSE(defaults.boolForKey("flag"));
    EXPECT_EQ(defaults.stringForKey("g_put", "none"), "none");
    defaults.setObject(Value(), "flag"); // null removes
    EXPECT_FALSE(defaults.hasObjectForKey("flag"));
}

// A file that cannot be used starts empty; the first change moves it aside, named after the time, and is
// written in its place.
TEST(UserDefaultsTest, CorruptFileStartsEmptyAndIsKeptAsideOnTheNextChange)
{
    Clock::useManual(700000000.0);
    TempFolder dir;
    const std::string path = dir / "tavrin.plist";
    const std::string aside = path + ".unreadable-20230308T202640Z";
    Value array = Value::array();
    array.append(Value(true));
    for (const Value::Data& content : {Value::Data{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, ' ', 't'},
             deepBinaryList(100000), *PropertyList::serialize(array, PropertyList::Format::Binary)}) {
        ASSERT_TRUE(Files::writeAtomically(path, content));
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.hasObjectForKey("violence_enabled"));
        EXPECT_EQ(Files::read(path), content) << "nothing moves before a change";
        defaults.setBool(true, "violence_enabled");
        UserDefaults reloaded(path);
        EXPECT_TRUE(reloaded.boolForKey("violence_enabled"));
        EXPECT_EQ(Files::read(aside), content);
        std::filesystem::remove(aside);
    }
    // A FIFO there is neither waited on nor written into.
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.hasObjectForKey("violence_enabled"));
    defaults.setBool(true, "violence_enabled");
    EXPECT_TRUE(UserDefaults(path).boolForKey("violence_enabled"));
    EXPECT_TRUE(std::filesystem::is_fifo(aside));
}

TEST(UserDefaultsTest, FailedWriteIsRetriedBySynchronize)
{
    TempFolder dir;
    UserDefaults defaults(dir / "Library/Preferences/tavrin.plist");
    defaults.setBool(true, "longer_silence_listen"); // the folder does not exist yet
    EXPECT_FALSE(defaults.synchronize());
    ASSERT_TRUE(Files::createFolder(dir / "Library/Preferences"));
    EXPECT_TRUE(defaults.synchronize());
    UserDefaults reloaded(dir / "Library/Preferences/tavrin.plist");
    EXPECT_TRUE(reloaded.boolForKey("longer_silence_listen"));
}

} // namespace

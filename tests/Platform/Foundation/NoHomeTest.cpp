// A program that sets no home (a tool, a fuzz target, a benchmark: only the app and the tests pick one) writes
// nothing into the user's home nor from the filesystem's root: every path below the home is empty, the file helpers
// refuse an empty path, and the log goes to standard error only.
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/Services/DesktopSchemeHandler.h"
#include "Platform/Services/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::Paths;

// No home for the length of a test (the test main puts the program's back).
class NoHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paths::setHome("");
        platform::resetLog();
    }
};

TEST_F(NoHomeTest, NothingBelowTheHomeHasAPath)
{
    for (const std::string& path : {Paths::home(), Paths::documents(), Paths::preferences(), Paths::caches(),
             Paths::logs(), Paths::documentsPath("status.plist"), Paths::homePath("settings.json"),
             platform::DeviceIdentity::identifierPath(), platform::AnalyticsClient::eventLogPath()})
        EXPECT_EQ(path, "");
}

TEST_F(NoHomeTest, TheLogGoesToStandardErrorOnly)
{
    const fs::path atRoot = "/tavrin.log";
    const bool wasThere = fs::exists(atRoot);
    ::testing::internal::CaptureStderr();
    platform::log("a line with no home: %d", 7);
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "a line with no home: 7\n");
    EXPECT_EQ(fs::exists(atRoot), wasThere);
    if (!wasThere)
        fs::remove(atRoot);
}

TEST_F(NoHomeTest, TheFileHelpersDoNothingWithAnEmptyPath)
{
    // In a folder of its own, where a path taken as relative would show.
    const fs::path dir = fs::temp_directory_path() / ("no-home-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    EXPECT_FALSE(platform::Files::writeAtomically("", std::string("saved")));
    EXPECT_EQ(platform::Files::openStream("", platform::Files::StreamMode::Append), nullptr);
    EXPECT_FALSE(platform::Files::createFolder(""));
    EXPECT_FALSE(platform::Files::remove("")) << "nothing was there to remove";
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// The user's data folder, where the app's own home and the desktop's entries go: $XDG_DATA_HOME when it is an
// absolute path (the XDG rules say to ignore a relative one), else the one below the user's home, else none at all.
TEST(DefaultHomeTest, TheDataFolderThenTheUsersHome)
{
    auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto set = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    };
    const std::optional<std::string> data = saved("XDG_DATA_HOME"), home = saved("HOME");
    struct Case {
        std::optional<std::string> xdgDataHome, home;
        std::string dataFolder;
    } cases[] = {
        {"/data", "/home/someone", "/data"},
        {"/data", std::nullopt, "/data"},
        {"", "/home/someone", "/home/someone/.local/share"},
        {std::nullopt, "/home/someone", "/home/someone/.local/share"},
        {"./relative", "/home/someone", "/home/someone/.local/share"},
        {"relative", "/home/someone", "/home/someone/.local/share"},
        {"relative", std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgDataHome.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        set("XDG_DATA_HOME", c.xdgDataHome);
        set("HOME", c.home);
        EXPECT_EQ(Paths::userDataFolder(), c.dataFolder);
        EXPECT_EQ(Paths::defaultHome(), c.dataFolder.empty() ? "" : c.dataFolder + "/tavrin");
        EXPECT_EQ(platform::DesktopSchemeHandler::applicationsFolder(),
            c.dataFolder.empty() ? "" : c.dataFolder + "/applications");
        if (c.dataFolder.empty()) {
            EXPECT_FALSE(platform::DesktopSchemeHandler::ensureRegistered("fb1", "/usr/bin/tavrin"));
            EXPECT_FALSE(fs::exists(platform::DesktopSchemeHandler::desktopFileName("fb1")))
                << "not in the current folder";
        }
    }
    EXPECT_EQ(Paths::configuredHome(), Paths::home()) << "asking for the default picks no home";
    set("XDG_DATA_HOME", data);
    set("HOME", home);
}

} // namespace

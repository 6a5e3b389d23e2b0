// The whole app and the stored login: the user default "clear_login_data" logs out of the share sites at
// launch, once.
#include "AppRunFixture.h"
#include "Classes/Sharing/UserCredentials.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class StoredLoginAppTest : public AppRunFixture {
protected:
    StoredLoginAppTest()
        : AppRunFixture("stored-login-app-test")
    {
    }
};

// With the default set, the launch removes the stored login and turns the default off; without it, the
// login stays.
TEST_F(StoredLoginAppTest, ClearLoginDataLogsOutAtLaunchOnce)
{
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "clear_login_data on" : "clear_login_data off");
        platform::Paths::setHome(home.string());
        fs::create_directories(home / "Documents");
        UserCredentials login;
        login.setUsername("anna");
        ASSERT_TRUE(platform::KeyedArchive::write(UserCredentials::archivePath(), login, UserCredentials::kRootKey));
        {
            platform::UserDefaults defaults(platform::Paths::preferences() + "/tavrin.plist");
            defaults.setBool(clear, "clear_login_data");
        }

        ASSERT_EQ(run("--audio-in none --audio-out none --quit-after 1"), 0);
        EXPECT_EQ(fs::exists(home / "Documents" / "kCredentialsFilename"), !clear);
        platform::UserDefaults defaults(platform::Paths::preferences() + "/tavrin.plist");
        EXPECT_TRUE(defaults.hasObjectForKey("clear_login_data"));
        EXPECT_FALSE(defaults.boolForKey("clear_login_data", true));
    }
}

} // namespace

// The stored login of the video site: the user name in the Documents archive, the password only in the
// credential store, an older archive's password moved out of the file, and the logout of every site.
#include "Classes/Sharing/UserCredentials.h"
#include "Classes/Sharing/ShareMainView.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Services/CredentialStore.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using platform::CredentialStore;

// A store that keeps nothing, as when no secret service answers.
class DeadStore : public CredentialStore {
public:
    bool setPassword(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> password(const std::string&, const std::string&) override { return std::nullopt; }
    bool deletePassword(const std::string&, const std::string&) override { return false; }
};

// The archive an earlier version wrote: the password beside the name.
class OldCredentials : public platform::Archivable {
public:
    std::string archiveClassName() const override { return "UserCredentials"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override
    {
        coder.encodeString(std::string("anna"), "kusername");
        coder.encodeString(std::string(" old secret "), "kpassword");
    }
    void initWithCoder(platform::KeyedDecoder&) override { }
};

class UserCredentialsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto memory = std::make_unique<platform::InMemoryCredentialStore>();
        store = memory.get();
        CredentialStore::setShared(std::move(memory));
    }

    // The archive's keys as stored, read without the class.
    static bool archiveHolds(const char* key)
    {
        std::optional<platform::KeyedDecoder> archive = platform::KeyedArchive::decoder(UserCredentials::archivePath());
        if (!archive)
            return false;
        struct Probe : platform::Archivable {
            const char* key = nullptr;
            bool holds = false;
            std::string archiveClassName() const override { return "UserCredentials"; }
            void encodeWithCoder(platform::KeyedEncoder&) const override { }
            void initWithCoder(platform::KeyedDecoder& coder) override { holds = coder.containsValueForKey(key); }
        } probe;
        probe.key = key;
        return archive->decodeObjectInto("kCredentialsKey", probe) && probe.holds;
    }
    std::optional<std::string> storedPassword() const
    {
        return store->password(UserCredentials::kCredentialService, UserCredentials::kCredentialAccount);
    }

    TemporaryHome home{"credentials-test"};
    CredentialStore* store = nullptr;
};

// Stored as typed: the name in the archive, the password in the store and nowhere in the file.
TEST_F(UserCredentialsTest, TheNameGoesToTheArchiveAndThePasswordToTheStore)
{
    EXPECT_EQ(UserCredentials::loadStoredLogin()->username(), "") << "nothing stored: an empty login";
    UserCredentials login;
    login.setUsername(" anna ");
    login.setPassword(" s3cret ");
    ASSERT_TRUE(login.storeLogin());

    EXPECT_TRUE(platform::Files::exists(home.path().string() + "/Documents/kCredentialsFilename"));
    EXPECT_TRUE(archiveHolds("kusername"));
    EXPECT_FALSE(archiveHolds("kpassword"));
    std::string bytes = platform::Files::readText(UserCredentials::archivePath()).value_or("");
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    EXPECT_EQ(storedPassword(), " s3cret ");

    std::shared_ptr<UserCredentials> back = UserCredentials::loadStoredLogin();
    EXPECT_EQ(back->username(), " anna ");
    EXPECT_EQ(back->password(), " s3cret ");
}

// An earlier version's archive fills the form with both, and afterwards holds the name only.
TEST_F(UserCredentialsTest, AnOlderArchivesPasswordMovesToTheStore)
{
    ASSERT_TRUE(platform::KeyedArchive::write(UserCredentials::archivePath(), OldCredentials(), "kCredentialsKey"));
    std::shared_ptr<UserCredentials> login = UserCredentials::loadStoredLogin();
    EXPECT_EQ(login->username(), "anna");
    EXPECT_EQ(login->password(), " old secret ");
    EXPECT_EQ(storedPassword(), " old secret ");
    EXPECT_TRUE(archiveHolds("kusername"));
    EXPECT_FALSE(archiveHolds("kpassword"));
    EXPECT_EQ(UserCredentials::loadStoredLogin()->password(), " old secret ");
}

// Without a working store the password is kept nowhere: the file never holds it, and the form asks again.
TEST_F(UserCredentialsTest, WithoutAWorkingStoreThePasswordIsNotKept)
{
    CredentialStore::setShared(std::make_unique<DeadStore>());
    UserCredentials login;
    login.setUsername("anna");
    login.setPassword("s3cret");
    EXPECT_FALSE(login.storeLogin());
    EXPECT_FALSE(archiveHolds("kpassword"));
    std::shared_ptr<UserCredentials> back = UserCredentials::loadStoredLogin();
    EXPECT_EQ(back->username(), "anna");
    EXPECT_EQ(back->password(), "");

    // An older archive's password leaves the file even when the store cannot take it.
    ASSERT_TRUE(platform::KeyedArchive::write(UserCredentials::archivePath(), OldCredentials(), "kCredentialsKey"));
    EXPECT_EQ(UserCredentials::loadStoredLogin()->password(), " old secret ");
    EXPECT_FALSE(archiveHolds("kpassword"));
    EXPECT_EQ(UserCredentials::loadStoredLogin()->password(), "");
}

// The logout of every site removes the archive and the store's entry; the form then opens empty.
TEST_F(UserCredentialsTest, LogoutRemovesTheArchiveAndTheStoredPassword)
{
    UserCredentials login;
    login.setUsername("anna");
    login.setPassword("s3cret");
    ASSERT_TRUE(login.storeLogin());
    ShareMainView::logoutFromAllSites();
    EXPECT_FALSE(platform::Files::exists(UserCredentials::archivePath()));
    EXPECT_EQ(storedPassword(), std::nullopt);
    std::shared_ptr<UserCredentials> back = UserCredentials::loadStoredLogin();
    EXPECT_EQ(back->username(), "");
    EXPECT_EQ(back->password(), "");
    ShareMainView::logoutFromAllSites(); // nothing stored: nothing happens
}

} // namespace

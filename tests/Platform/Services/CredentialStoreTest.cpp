/*
 * Runs one set of store, update and delete checks against both the in-memory store and the
 * secret-service store. It also checks that the shared store can be swapped and restored. With the
 * session bus pointed at a missing socket, the secret-service store must fail each call, log once,
 * and write the secret nowhere. The real round trip runs only when the environment marks a private
 * secret service. Otherwise it is skipped.
 */
#include "Platform/Services/CredentialStore.h"
#include "Platform/Services/SecretServiceCredentialStore.h"

#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

using namespace platform;

namespace {

// Every entry operation, run against any store.
void expectRoundTrip(CredentialStore& store)
{
    const std::string service = "Tavrin test login";
    // Starts from an empty store. If an earlier run left an entry behind, this check fails.
    EXPECT_EQ(store.password(service, "anna"), std::nullopt);
    ASSERT_TRUE(store.setPassword(service, "anna", " s3cret with spaces "));
    ASSERT_TRUE(store.setPassword(service, "bert", "other"));
    EXPECT_EQ(store.password(service, "anna"), " s3cret with spaces "); // as typed, not trimmed
    // A password is keyed by both service and account, so the same account under another service
    // finds nothing.
    EXPECT_EQ(store.password("another service", "anna"), std::nullopt);

    ASSERT_TRUE(store.setPassword(service, "anna", "changed")); // update, not a second entry
    EXPECT_EQ(store.password(service, "anna"), "changed");

    EXPECT_TRUE(store.deletePassword(service, "anna"));
    EXPECT_EQ(store.password(service, "anna"), std::nullopt);
    EXPECT_EQ(store.password(service, "bert"), "other");
    EXPECT_TRUE(store.deletePassword(service, "bert"));
    // Deleting an account that has no entry still returns true.
    EXPECT_TRUE(store.deletePassword(service, "nobody")); // nothing there is no failure
}

// Whether any file below `dir` holds `text`.
bool anyFileHolds(const std::filesystem::path& dir, const std::string& text)
{
    // Recursive, so the secret is looked for in the log folder and every other folder under the
    // home.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos)
            return true;
    }
    return false;
}

int countLines(const std::filesystem::path& file, const std::string& text)
{
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(text) != std::string::npos;
    return n;
}

} // namespace

TEST(CredentialStoreTest, InMemoryStoreRoundTrips)
{
    InMemoryCredentialStore store;
    expectRoundTrip(store);
}

TEST(CredentialStoreTest, SharedStoreCanBeReplacedForTests)
{
    auto memory = std::make_unique<InMemoryCredentialStore>();
    CredentialStore* replacement = memory.get();
    CredentialStore::setShared(std::move(memory));
    EXPECT_EQ(&CredentialStore::shared(), replacement);
    // Passing nullptr puts back the default, which must be a SecretServiceCredentialStore.
    CredentialStore::setShared(nullptr);
    EXPECT_NE(dynamic_cast<SecretServiceCredentialStore*>(&CredentialStore::shared()), nullptr);
}

TEST(CredentialStoreTest, WithoutASecretServiceNothingIsKeptAnywhereAndTheLogSaysSoOnce)
{
    TemporaryHome home("credentials-nobus");
    // Points the session bus at a socket path that does not exist, so no secret service can
    // answer.
    ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-test-bus");
    SecretServiceCredentialStore store(5.0);
    const std::string secret = "Pa55-word-that-must-not-be-on-disk";

    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.setPassword("Tavrin test login", "anna", secret));
    EXPECT_EQ(store.password("Tavrin test login", "anna"), std::nullopt);
    // A second failed save is repeated on purpose: the log check below expects one line, not one
    // per failure.
    EXPECT_FALSE(store.setPassword("Tavrin test login", "anna", secret));
    EXPECT_FALSE(store.deletePassword("Tavrin test login", "anna"));

    auto logFile = home.path() / "Library/Logs/tavrin.log";
    EXPECT_EQ(countLines(logFile, "no secret service answers"), 1);
    // Searches every file under the home, the log included, for the secret.
    EXPECT_FALSE(anyFileHolds(home.path(), secret)); // not in a file, not in the log
}

TEST(CredentialStoreTest, RoundTripsThroughTheDesktopsSecretService)
{
    // CTest runs this suite inside a private session with a keyring daemon of its own (secret-service-session
    // beside this file); never against the user's own keyring.
    if (const char* down = std::getenv("TAVRIN_TEST_SECRET_SERVICE_DOWN"))
        GTEST_SKIP() << "the private secret service did not start: " << down;
    // Without this variable there is no private keyring, and the test skips rather than touch the
    // user's own.
    if (!std::getenv("TAVRIN_TEST_SECRET_SERVICE"))
        GTEST_SKIP() << "not inside a private secret service: run it through ctest, or through secret-service-session";
    SecretServiceCredentialStore store(10.0);
    ASSERT_TRUE(store.isAvailable()) << "the private secret service does not answer";
    expectRoundTrip(store);
}

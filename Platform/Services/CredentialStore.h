#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// The protected store for passwords: one generic-password entry per service and account. A password is only
// ever kept where the store keeps it, never in a file of the app.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Adds the entry or replaces its password; false when nothing could be kept.
    virtual bool setPassword(const std::string& service, const std::string& account, const std::string& password) = 0;
    // The entry's password; nothing when there is no such entry or the store cannot be reached.
    virtual std::optional<std::string> password(const std::string& service, const std::string& account) = 0;
    // Removes the entry; true when no such entry is left.
    virtual bool deletePassword(const std::string& service, const std::string& account) = 0;

    // The app's store: the desktop's secret service unless another was put in its place.
    static CredentialStore& shared();
    // Puts a store in place of the secret service (tests); null goes back to it.
    static void setShared(std::unique_ptr<CredentialStore> store);
};

// Keeps entries in memory for the life of the object: the stand-in that tests use.
class InMemoryCredentialStore : public CredentialStore {
public:
    bool setPassword(const std::string& service, const std::string& account, const std::string& password) override;
    std::optional<std::string> password(const std::string& service, const std::string& account) override;
    bool deletePassword(const std::string& service, const std::string& account) override;

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_entries;
};

} // namespace platform

#pragma once

#include "Platform/Services/CredentialStore.h"

#include <atomic>

namespace platform {

// The desktop's secret service (gnome-keyring, KeePassXC, ...) on the session bus, through libsecret: entries
// go to the default collection, encrypted by the service and readable by this user only. When no service
// answers, the log says so once and nothing is kept anywhere: the user is simply asked again next time.
// A call waits at most `timeoutSeconds` (the service may be asking the user to unlock the keyring).
class SecretServiceCredentialStore : public CredentialStore {
public:
    explicit SecretServiceCredentialStore(double timeoutSeconds = 20.0);

    bool setPassword(const std::string& service, const std::string& account, const std::string& password) override;
    std::optional<std::string> password(const std::string& service, const std::string& account) override;
    bool deletePassword(const std::string& service, const std::string& account) override;

    // Whether a secret service answers now (asks it once; writes no log line).
    bool isAvailable();

private:
    void reportFailure(const char* operation, const std::string& message);

    double m_timeout;
    std::atomic<bool> m_reportedUnavailable{false};
};

} // namespace platform

/*
 * Chooses the process-wide credential store: a secret-service store made on first use, or a
 * replacement set through setShared, both read under one mutex. InMemoryCredentialStore keeps
 * entries in a map keyed by service and account, guarding each call with its own mutex.
 */
#include "Platform/Services/CredentialStore.h"

#include "Platform/Services/SecretServiceCredentialStore.h"

namespace platform {

namespace {
std::mutex g_sharedMutex;
std::unique_ptr<CredentialStore> g_replacement;
} // namespace

CredentialStore& CredentialStore::shared()
{
    // Made once, even while a replacement is set. Passing null to setShared falls back to it.
    static SecretServiceCredentialStore secretService;
    std::lock_guard lock(g_sharedMutex);
    if (g_replacement)
        return *g_replacement;
    return secretService;
}

void CredentialStore::setShared(std::unique_ptr<CredentialStore> store)
{
    std::lock_guard lock(g_sharedMutex);
    g_replacement = std::move(store);
}

bool InMemoryCredentialStore::setPassword(const std::string& service, const std::string& account,
    const std::string& password)
{
    std::lock_guard lock(m_mutex);
    m_entries[{service, account}] = password;
    return true;
}

std::optional<std::string> InMemoryCredentialStore::password(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find({service, account});
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool InMemoryCredentialStore::deletePassword(const std::string& service, const std::string& account)
{
    std::lock_guard lock(m_mutex);
    // Erasing a missing key does nothing, so true is also returned for an entry that never
    // existed.
    m_entries.erase({service, account});
    return true;
}

} // namespace platform

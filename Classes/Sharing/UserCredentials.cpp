/*
 * Keeps the upload form's login in two places: the user name in a keyed archive under Documents,
 * and the password in the platform credential store under one service and account. loadStoredLogin
 * reads the archive first and only then the store, and moves any password it finds in the archive
 * into the store. storeLogin writes both places, and deleteStoredLogin clears both.
 */
#include "Classes/Sharing/UserCredentials.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/SavedFiles.h"
#include "Platform/Services/CredentialStore.h"

namespace {
constexpr const char* kUsernameKey = "kusername";
constexpr const char* kPasswordKey = "kpassword";
} // namespace

std::string UserCredentials::archivePath() { return platform::Paths::documentsPath(kFileName); }

void UserCredentials::encodeWithCoder(platform::KeyedEncoder& coder) const
{
    coder.encodeString(m_username, kUsernameKey);
}

void UserCredentials::initWithCoder(platform::KeyedDecoder& coder)
{
    m_username = coder.decodeString(kUsernameKey).value_or("");
    std::optional<std::string> archived = coder.decodeString(kPasswordKey);
    // The flag records whether the key exists at all, so an archived empty password still leads to
    // the move into the store.
    m_passwordWasArchived = archived.has_value();
    m_password = archived.value_or("");
}

std::shared_ptr<UserCredentials> UserCredentials::loadStoredLogin()
{
    // An archive that holds no login is kept aside rather than saved over.
    std::shared_ptr<UserCredentials> login = platform::SavedFiles::read(archivePath(),
        [](const platform::Files::Bytes& bytes) {
            return platform::KeyedArchive::unarchive<UserCredentials>(bytes, kRootKey);
        });
    // No readable archive gives an empty login, and the store is not consulted.
    if (!login)
        return std::make_shared<UserCredentials>();
    platform::CredentialStore& store = platform::CredentialStore::shared();
    if (login->m_passwordWasArchived) {
        // A password in the clear goes to the store, and out of the file whether or not the store keeps it.
        if (!store.setPassword(kCredentialService, kCredentialAccount, login->m_password))
            platform::log("UserCredentials: the credential store keeps nothing; the archived password is dropped");
        // encodeWithCoder writes only the name, so the rewrite below drops the password key; the
        // returned login still carries the archived password.
        login->m_passwordWasArchived = false;
        if (!platform::KeyedArchive::write(archivePath(), *login, kRootKey))
            platform::log("UserCredentials: cannot rewrite %s without its password", archivePath().c_str());
        return login;
    }
    // A missing store entry gives an empty password.
    login->m_password = store.password(kCredentialService, kCredentialAccount).value_or("");
    return login;
}

bool UserCredentials::storeLogin() const
{
    // The archive and the store are each written even when the other fails; the result is true
    // only when both succeed.
    bool kept = platform::KeyedArchive::write(archivePath(), *this, kRootKey);
    if (!kept)
        platform::log("UserCredentials: cannot write %s", archivePath().c_str());
    platform::CredentialStore& store = platform::CredentialStore::shared();
    // An empty password removes the store's entry instead of storing an empty one.
    bool passwordKept = m_password.empty() ? store.deletePassword(kCredentialService, kCredentialAccount)
                                           : store.setPassword(kCredentialService, kCredentialAccount, m_password);
    if (!passwordKept)
        platform::log("UserCredentials: the password is not kept; the form will ask for it again");
    return kept && passwordKept;
}

void UserCredentials::deleteStoredLogin()
{
    platform::Files::remove(archivePath());
    if (!platform::CredentialStore::shared().deletePassword(kCredentialService, kCredentialAccount))
        platform::log("UserCredentials: the credential store could not remove the stored password");
}

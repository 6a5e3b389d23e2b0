#pragma once

#include "Platform/Foundation/Archivable.h"

#include <memory>
#include <string>

// The video site's login that the upload form offers next time. The user name is kept in a keyed archive in
// Documents; the password only in the platform's credential store, never in a file of the app. Without a
// working store the password is simply not kept, and the form asks for it again.
class UserCredentials : public platform::Archivable {
public:
    static constexpr const char* kFileName = "kCredentialsFilename";
    static constexpr const char* kRootKey = "kCredentialsKey";
    // The one credential-store entry of the login.
    static constexpr const char* kCredentialService = "YouTube login";
    static constexpr const char* kCredentialAccount = "password";

    const std::string& username() const { return m_username; }
    void setUsername(std::string username) { m_username = std::move(username); }
    const std::string& password() const { return m_password; }
    void setPassword(std::string password) { m_password = std::move(password); }

    // The stored login: the name from the archive, the password from the store. An archive written by an
    // earlier version may still hold the password: it is used, moved to the store, and the archive is
    // rewritten without it. No readable archive gives an empty login.
    static std::shared_ptr<UserCredentials> loadStoredLogin();
    // Keeps the login as typed; false when the name or the password could not be kept.
    bool storeLogin() const;
    // Removes the archive and the store's entry.
    static void deleteStoredLogin();
    static std::string archivePath();

    std::string archiveClassName() const override { return "UserCredentials"; }
    // Writes the user name only.
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    void initWithCoder(platform::KeyedDecoder& coder) override;

private:
    std::string m_username;
    std::string m_password;
    // The archive still held a password (an earlier version's file).
    bool m_passwordWasArchived = false;
};

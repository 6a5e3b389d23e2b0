#pragma once

#include "Platform/Services/SocialClient.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace platform {

class AsyncHttpClient;
class UrlOpener;

// The social site's client over HTTP, made with the app's id on the site: by default the one of the device
// kind (the setting "socialAppIdTablet" or "socialAppIdPhone", else "socialAppId"). The sign-on runs in the
// desktop browser: the authorization address (a setting) opens with the app's id, the asked permissions and the return
// address "fb<app id>://authorize"; the browser hands that address back to the app (registered as the scheme's handler
// on the first sign-on), whose fragment carries the access token. The token is kept in the credential store, never in a
// file or a log. REST methods are POSTed as a multipart form to "<rest address>/method/<name>" with the
// token; the JSON reply, or its error_code and error_msg, is the result. The feed dialog is an alert of
// our own showing what will be posted, with Cancel and Share; Share sends the dialog's method.
class SocialHttpClient : public SocialClient {
public:
    static constexpr const char* kAppIdSetting = "socialAppId";
    static constexpr const char* kAppIdPhoneSetting = "socialAppIdPhone";
    static constexpr const char* kAppIdTabletSetting = "socialAppIdTablet";
    static constexpr const char* kAuthorizeUrlSetting = "socialAuthorizeURL";
    static constexpr const char* kRestUrlSetting = "socialRestURL";
    static constexpr const char* kExpirationKey = "socialSessionExpiration";
    static constexpr const char* kCredentialService = "socialSession";
    // The message of a request without a service to send it to.
    static constexpr const char* kNotSetUpMessage = "The social service is not set up.";

    // Shows the dialog's text with Cancel and Share; calls `answer` with whether the user chose Share.
    using DialogPresenter = std::function<void(const std::string& title, const std::string& text,
        std::function<void(bool share)> answer)>;

    // Defaults: AsyncHttpClient::shared(), a UrlOpener of the desktop, an alert, the device kind's app id.
    SocialHttpClient(AsyncHttpClient* http = nullptr, std::shared_ptr<UrlOpener> opener = nullptr,
        DialogPresenter presenter = nullptr, std::optional<std::string> appId = std::nullopt);
    ~SocialHttpClient() override;

    // The app id of this device kind in the settings; empty when none is set.
    static std::string appIdOfDeviceKind();
    const std::string& appId() const { return m_appId; }
    // "fb" followed by the app id.
    std::string returnScheme() const;
    // The authorization address for these permissions; empty without the settings.
    std::string authorizeURL(const std::vector<std::string>& permissions) const;

    bool isSessionValid() const override;
    // The methods' address and the app's id are set, and a session is kept or can be asked for.
    bool isSetUp() const override;
    bool authorize(const std::vector<std::string>& permissions, SocialSessionDelegate* delegate) override;
    bool handleOpenURL(const std::string& url) override;
    void logout(SocialSessionDelegate* delegate) override;
    void setSessionDelegate(SocialSessionDelegate* delegate) override { m_sessionDelegate = delegate; }
    void requestWithMethodName(const std::string& method, const SocialParams& params, const std::string& httpMethod,
        SocialRequestDelegate* delegate) override;
    void cancelCurrentRequest() override;
    void dialog(const std::string& action, const SocialParams& params, SocialDialogDelegate* delegate) override;
    void forgetDelegates(SocialSessionDelegate* session, SocialRequestDelegate* request,
        SocialDialogDelegate* dialog) override;

    // A reply's result: the decoded JSON (a bare text when it is not JSON), or the site's error.
    static std::pair<Value, std::optional<ServiceError>> decodeReply(const std::string& text);

private:
    using Done = std::function<void(const Value& result, const std::optional<ServiceError>& error)>;
    // Sends the method; `done` runs on the loop unless the exchange is cancelled first.
    uint64_t send(const std::string& method, const SocialParams& params, std::function<void(float)> progress,
        Done done);
    std::optional<std::string> accessToken() const;

    AsyncHttpClient& m_http;
    std::string m_appId;
    std::shared_ptr<UrlOpener> m_opener;
    DialogPresenter m_presenter;
    SocialSessionDelegate* m_sessionDelegate = nullptr;
    // The session of this run, also when the credential store could not keep it.
    std::optional<std::string> m_sessionToken;
    // The request the screen can cancel.
    uint64_t m_currentExchange = 0;
    SocialParams m_currentParams;
    SocialRequestDelegate* m_currentDelegate = nullptr;
    // The open dialog's delegate (one dialog at a time).
    SocialDialogDelegate* m_dialogDelegate = nullptr;
};

} // namespace platform

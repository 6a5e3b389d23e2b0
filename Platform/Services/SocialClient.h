#pragma once

#include "Platform/Foundation/Value.h"
#include "Platform/Services/ServiceError.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One parameter of a social request: a text, or a file sent as its bytes.
struct SocialParam {
    std::string text;
    std::string filePath; // set: the file's bytes are sent
    std::string mimeType;
};
using SocialParams = std::vector<std::pair<std::string, SocialParam>>;

// The value of `name` in `params`; empty when absent.
std::string socialParam(const SocialParams& params, const std::string& name);

class SocialSessionDelegate {
public:
    virtual ~SocialSessionDelegate() = default;
    virtual void socialDidLogin() { }
    virtual void socialDidNotLogin(bool cancelled) { (void)cancelled; }
    virtual void socialDidLogout() { }
};

// The callbacks carry the request's parameters back, so one delegate can tell its requests apart.
class SocialRequestDelegate {
public:
    virtual ~SocialRequestDelegate() = default;
    virtual void socialRequestDidLoad(const SocialParams& params, const Value& result) = 0;
    virtual void socialRequestDidFail(const SocialParams& params, const ServiceError& error) = 0;
    // Body bytes written of those expected, 0 to 1.
    virtual void socialUploadProgress(float progress) { (void)progress; }
};

class SocialDialogDelegate {
public:
    virtual ~SocialDialogDelegate() = default;
    virtual void socialDialogDidComplete(const SocialParams& params) = 0;
    // The user closed the dialog without sharing.
    virtual void socialDialogDidNotComplete(const SocialParams& params) = 0;
    virtual void socialDialogDidFail(const SocialParams& params, const ServiceError& error) = 0;
};

// The social site's client as the share screen uses it: one session, its sign-on, REST method calls and the
// feed dialog. Main thread only; every callback comes on the main loop.
class SocialClient {
public:
    // The domain of a request the user cancelled.
    static constexpr const char* kCancelDomain = "FBRequestCancel";
    // The domain of errors the site answered with (code and message from its reply).
    static constexpr const char* kServerDomain = "socialService";
    // The code of a failure where the site could not be reached.
    static constexpr int kNoNetworkCode = -1009;

    virtual ~SocialClient() = default;

    virtual bool isSessionValid() const = 0;
    // Whether the settings name a service to sign on to and send to.
    virtual bool isSetUp() const { return true; }
    // Starts the sign-on. Answers true when it went on outside the app (the browser): the app is then
    // expected to end, and a later start with the return address resumes. Otherwise the delegate hears.
    virtual bool authorize(const std::vector<std::string>& permissions, SocialSessionDelegate* delegate) = 0;
    // A return address of the sign-on: the session is kept (or refused) and the delegate hears. False for
    // an address that is not the sign-on's return.
    virtual bool handleOpenURL(const std::string& url) = 0;
    virtual void logout(SocialSessionDelegate* delegate) = 0;
    virtual void setSessionDelegate(SocialSessionDelegate* delegate) = 0;
    // Sends a REST method; exactly one of the delegate's load or fail callbacks follows.
    virtual void requestWithMethodName(const std::string& method, const SocialParams& params,
        const std::string& httpMethod, SocialRequestDelegate* delegate)
        = 0;
    // The current request fails with kCancelDomain.
    virtual void cancelCurrentRequest() = 0;
    // Drops these delegates (any may be null) without calling them: their owner is going away. A request
    // of the dropped request delegate ends unheard.
    virtual void forgetDelegates(SocialSessionDelegate* session, SocialRequestDelegate* request,
        SocialDialogDelegate* dialog)
        = 0;
    // Shows the dialog `action` ("stream.publish": a message to post with the parameters).
    virtual void dialog(const std::string& action, const SocialParams& params, SocialDialogDelegate* delegate) = 0;
};

} // namespace platform

/*
 * Implements the social client over HTTP: sign-on through the desktop browser, session keeping,
 * REST calls sent as multipart POSTs, and a confirm-then-send feed dialog. authorize opens the
 * authorization address, and the browser's return comes back through handleOpenURL, which reads
 * the token from the address, keeps it in memory and in the credential store, and records its
 * expiry in the user defaults. send builds the form, adds the token from accessToken, and turns
 * the reply into a result or a ServiceError through decodeReply. requestWithMethodName and dialog
 * wrap send, each holding one delegate that is cleared before it is told of the end;
 * forgetDelegates and the destructor drop delegates and cancel the tracked exchange.
 */
#include "Platform/Services/SocialHttpClient.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/AsyncHttpClient.h"
#include "Platform/Net/Multipart.h"
#include "Platform/Net/PercentEscape.h"
#include "Platform/Services/CredentialStore.h"
#include "Platform/Services/DesktopSchemeHandler.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/UrlOpener.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Returns the text of the first pair whose key is name, or an empty string when no key matches.
std::string socialParam(const SocialParams& params, const std::string& name)
{
    for (const auto& [key, value] : params)
        if (key == name)
            return value.text;
    return {};
}

namespace {

// Percent-escapes a text for use in a query or path, keeping '-', '.', '_' and '~' as they are.
std::string escapeQuery(const std::string& text) { return percentEscape(text, "-._~"); }

// The key=value pairs of an address's fragment, or of its query when it has no fragment.
std::map<std::string, std::string> returnValues(const std::string& url)
{
    size_t start = url.find('#');
    if (start == std::string::npos)
        start = url.find('?');
    std::map<std::string, std::string> values;
    // An address with neither '#' nor '?' has no pairs.
    if (start == std::string::npos)
        return values;
    std::string rest = url.substr(start + 1);
    // The test at <= rest.size() lets an empty rest or a trailing '&' yield one empty pair, which
    // the '=' test below then drops.
    for (size_t at = 0; at <= rest.size();) {
        size_t end = rest.find('&', at);
        std::string pair = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t eq = pair.find('=');
        // Pairs without '=' are skipped; only the value is decoded, and the key is taken as it
        // stands.
        if (eq != std::string::npos) {
            std::string decoded;
            std::string raw = pair.substr(eq + 1);
            for (size_t i = 0; i < raw.size(); ++i) {
                // A '%' followed by two hex digits becomes one byte, e.g. "%2F" gives '/'; a '%'
                // without two hex digits after it is kept as a literal '%'.
                if (raw[i] == '%' && i + 2 < raw.size() + 0 && std::isxdigit((unsigned char)raw[i + 1])
                    && std::isxdigit((unsigned char)raw[i + 2])) {
                    decoded += char(std::strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    // '+' stands for a space, as in form encoding.
                    decoded += raw[i] == '+' ? ' ' : raw[i];
                }
            }
            // A repeated key keeps its last value.
            values[pair.substr(0, eq)] = decoded;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return values;
}

// Turns the alert's dismissal into a yes/no answer: button index 1 is taken as Share, and any
// other index as Cancel.
class DialogAlertDelegate : public AlertViewDelegate {
public:
    explicit DialogAlertDelegate(std::function<void(bool)> answer)
        : m_answer(std::move(answer))
    {
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int index) override
    {
        // The answer is moved out before it runs, so a second dismissal calls nothing.
        auto answer = std::move(m_answer);
        if (answer)
            answer(index == 1);
    }
    std::function<void(bool)> m_answer;
};

void presentAlert(const std::string& title, const std::string& text, std::function<void(bool)> answer)
{
    // The delegate starts without an answer because the answer must capture the delegate's own
    // shared pointer.
    auto delegate = std::make_shared<DialogAlertDelegate>(nullptr);
    // The delegate lives as long as the answer is pending: the answer holds it.
    delegate->m_answer = [delegate, answer = std::move(answer)](bool share) mutable {
        // keep holds the delegate through the call, so clearing m_answer afterwards touches a live
        // object.
        auto keep = delegate;
        answer(share);
        keep->m_answer = nullptr;
    };
    // The alert gets only the raw delegate pointer; the delegate's lifetime rests on the capture
    // above, not on the alert.
    auto alert = std::make_shared<AlertView>(title, text, delegate.get(), "Cancel", std::vector<std::string>{"Share"});
    alert->show();
}

} // namespace

// Each missing dependency falls back to its default; an explicit app id, even an empty one,
// overrides the device kind's.
SocialHttpClient::SocialHttpClient(AsyncHttpClient* http, std::shared_ptr<UrlOpener> opener, DialogPresenter presenter,
    std::optional<std::string> appId)
    : m_http(http ? *http : AsyncHttpClient::shared())
    , m_appId(appId ? std::move(*appId) : appIdOfDeviceKind())
    , m_opener(opener ? std::move(opener) : std::make_shared<UrlOpener>())
    , m_presenter(presenter ? std::move(presenter) : DialogPresenter(&presentAlert))
{
}

SocialHttpClient::~SocialHttpClient()
{
    // Only the tracked request is cancelled here; the main loop's calls for this object are then
    // cancelled too.
    if (m_currentExchange)
        m_http.cancel(m_currentExchange);
    RunLoop::main().cancelAll(this);
}

std::string SocialHttpClient::appIdOfDeviceKind()
{
    // The device kind's setting wins; when it is empty, the general app id setting is used.
    std::string id = Settings::shared().string(Screen::main().isTablet() ? kAppIdTabletSetting : kAppIdPhoneSetting);
    return id.empty() ? Settings::shared().string(kAppIdSetting) : id;
}

bool SocialHttpClient::isSetUp() const
{
    // Without the methods' address or an app id, nothing can be sent.
    if (Settings::shared().string(kRestUrlSetting).empty() || appId().empty())
        return false;
    // A kept, unexpired session is enough; otherwise the authorization address must be buildable,
    // which, with no permissions, checks its setting and the app id.
    return isSessionValid() || !authorizeURL({}).empty();
}

// With app id "123" the scheme is "fb123"; handleOpenURL accepts only addresses of this scheme.
std::string SocialHttpClient::returnScheme() const { return "fb" + appId(); }

std::string SocialHttpClient::authorizeURL(const std::vector<std::string>& permissions) const
{
    std::string base = Settings::shared().string(kAuthorizeUrlSetting);
    if (base.empty() || appId().empty())
        return {};
    std::string scope;
    // Permissions are joined with commas, e.g. {"a","b"} gives "a,b", which is then escaped; no
    // permissions give an empty scope.
    for (const auto& permission : permissions)
        scope += (scope.empty() ? "" : ",") + permission;
    // The base's own query is kept: '&' is used when it already holds a '?'. The return address is
    // escaped as one whole value.
    return base + (base.find('?') == std::string::npos ? "?" : "&") + "client_id=" + escapeQuery(appId())
        + "&redirect_uri=" + escapeQuery(returnScheme() + "://authorize") + "&scope=" + escapeQuery(scope)
        + "&type=user_agent&display=page";
}

std::optional<std::string> SocialHttpClient::accessToken() const
{
    // Without an app id there is no account to look up in the credential store.
    if (appId().empty())
        return std::nullopt;
    // The token of this run wins over the store, so a session the store failed to keep still
    // works.
    if (m_sessionToken)
        return m_sessionToken;
    auto token = CredentialStore::shared().password(kCredentialService, appId());
    // An empty stored token counts as none.
    if (token && token->empty())
        return std::nullopt;
    return token;
}

bool SocialHttpClient::isSessionValid() const
{
    if (!accessToken())
        return false;
    // An expiration of 0 or less (none stored, or a token that came without expires_in) never runs
    // out; otherwise it is compared with the same clock handleOpenURL used to set it.
    double expiration = UserDefaults::standard().doubleForKey(kExpirationKey);
    return expiration <= 0 || expiration > Clock::now();
}

bool SocialHttpClient::authorize(const std::vector<std::string>& permissions, SocialSessionDelegate* delegate)
{
    // The delegate is kept even when authorize fails, so the posted socialDidNotLogin below
    // reaches it.
    m_sessionDelegate = delegate;
    std::string url = authorizeURL(permissions);
    // Three failures, namely no address, a return scheme that cannot be registered, or a browser
    // that does not open, each fall through to the posted failure.
    if (url.empty()) {
        log("SocialHttpClient: the settings (%s or %s, and %s) name no sign-on; not signed in\n",
            Screen::main().isTablet() ? kAppIdTabletSetting : kAppIdPhoneSetting, kAppIdSetting, kAuthorizeUrlSetting);
    } else if (!DesktopSchemeHandler::ensureRegistered(returnScheme())) {
        log("SocialHttpClient: the sign-on's return cannot reach the app; not signed in\n");
    } else if (m_opener->openURL(url)) {
        // Success only means the browser opened; the outcome arrives later through handleOpenURL.
        return true;
    } else {
        log("SocialHttpClient: the browser could not be opened for the sign-on\n");
    }
    // Posted rather than called, so the delegate hears of the failure after authorize has returned
    // false; false tells it the user did not cancel. m_sessionDelegate is read at that later turn.
    RunLoop::main().post([this] {
        if (m_sessionDelegate)
            m_sessionDelegate->socialDidNotLogin(false);
    });
    return false;
}

bool SocialHttpClient::handleOpenURL(const std::string& url)
{
    // Addresses of other schemes are left to other handlers by returning false.
    if (appId().empty() || UrlOpener::schemeOf(url) != returnScheme())
        return false;
    auto values = returnValues(url);
    // operator[] inserts an empty value for an absent key, so a missing token reads as empty.
    std::string token = values["access_token"];
    if (token.empty()) {
        // Only error_reason "user_denied" counts as the user cancelling; any other return without
        // a token is a plain failure. True is returned either way, because the address was this
        // client's.
        bool cancelled = values["error_reason"] == "user_denied";
        log("SocialHttpClient: the sign-on came back without a session%s\n", cancelled ? " (the user declined)" : "");
        if (m_sessionDelegate)
            m_sessionDelegate->socialDidNotLogin(cancelled);
        return true;
    }
    // expires_in is in seconds from now, e.g. 3600 stores now + 3600; atof gives 0 for a missing
    // or unreadable value, which is stored as 0, meaning no expiry.
    double expiresIn = std::atof(values["expires_in"].c_str());
    // The token is kept in memory before the store is tried, so a failing store still leaves the
    // session usable for this run.
    m_sessionToken = token;
    if (!CredentialStore::shared().setPassword(kCredentialService, appId(), token))
        log("SocialHttpClient: the session could not be kept; it lasts this run only\n");
    UserDefaults::standard().setDouble(expiresIn > 0 ? Clock::now() + expiresIn : 0, kExpirationKey);
    // synchronize writes the expiry out at once.
    UserDefaults::standard().synchronize();
    if (m_sessionDelegate)
        m_sessionDelegate->socialDidLogin();
    return true;
}

void SocialHttpClient::logout(SocialSessionDelegate* delegate)
{
    // Clears the memory, the stored token and the expiry, then tells only the delegate passed in,
    // not m_sessionDelegate.
    m_sessionToken.reset();
    if (!appId().empty())
        CredentialStore::shared().deletePassword(kCredentialService, appId());
    UserDefaults::standard().removeObjectForKey(kExpirationKey);
    UserDefaults::standard().synchronize();
    if (delegate)
        delegate->socialDidLogout();
}

std::pair<Value, std::optional<ServiceError>> SocialHttpClient::decodeReply(const std::string& text)
{
    // A reply that is not JSON becomes a text value with no error.
    auto value = Json::parse(text);
    if (!value)
        return {Value(text), std::nullopt};
    // A dictionary with error_code is the site's error. The code may be a number or a numeric
    // string (atoi gives 0 for other text), and a missing or non-string error_msg gives a generic
    // message.
    if (value->isDictionary() && value->contains("error_code")) {
        const Value& code = (*value)["error_code"];
        const Value& message = (*value)["error_msg"];
        ServiceError error{kServerDomain, int(code.isNumber() ? code.asInteger() : std::atoi(code.asString().c_str())),
            {}, message.isString() ? message.asString() : "The request failed."};
        return {Value(), error};
    }
    return {*value, std::nullopt};
}

uint64_t SocialHttpClient::send(const std::string& method, const SocialParams& params,
    std::function<void(float)> progress, Done done)
{
    // Each failure before the exchange starts reports through fail, which posts done to a later
    // loop turn, and returns 0 as the id.
    std::string base = Settings::shared().string(kRestUrlSetting);
    auto fail = [done](ServiceError error) { RunLoop::main().post([done, error] { done(Value(), error); }); };
    if (base.empty()) {
        log("SocialHttpClient: the setting %s names no service; %s not sent\n", kRestUrlSetting, method.c_str());
        fail({kServerDomain, kNoNetworkCode, {}, kNotSetUpMessage});
        return 0;
    }
    struct Field {
        std::string name, value, file, mime;
    };
    std::vector<Field> fields;
    auto field = [&](const std::string& name, std::string value, const std::string& file = {},
                     const std::string& mime = {}) {
        // A file part without a MIME type gets application/octet-stream; text fields keep an empty
        // type.
        fields.push_back(
            {name, std::move(value), file, file.empty() || !mime.empty() ? mime : "application/octet-stream"});
    };
    for (const auto& [name, param] : params) {
        // Parameters without a file path become plain text fields; the others send the whole
        // file's bytes under its file name.
        if (param.filePath.empty()) {
            field(name, param.text);
            continue;
        }
        // One unreadable file fails the whole request before anything is sent.
        std::ifstream in(param.filePath, std::ios::binary);
        if (!in) {
            log("SocialHttpClient: cannot read %s; %s not sent\n", param.filePath.c_str(), method.c_str());
            fail({kServerDomain, 0, {}, "The file to send cannot be read."});
            return 0;
        }
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        field(name, std::move(data), std::filesystem::path(param.filePath).filename().string(), param.mimeType);
    }
    // format and access_token are appended after the caller's fields; without a token, the request
    // goes unsigned.
    field("format", "json");
    if (auto token = accessToken())
        field("access_token", *token);
    // A boundary of this body's own, which none of its parts holds: a text cannot end its part and forge others.
    std::vector<std::string_view> parts;
    for (const Field& f : fields)
        parts.insert(parts.end(), {f.name, f.value, f.file, f.mime});
    const std::string boundary = multipartBoundary(parts);
    std::string body;
    for (const Field& f : fields) {
        // Each part is the boundary line, the disposition with its name and, for files, the
        // filename and Content-Type, then a blank line, the value and CRLF.
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + "\"";
        if (!f.file.empty())
            body += "; filename=\"" + f.file + "\"\r\nContent-Type: " + f.mime;
        body += "\r\n\r\n" + f.value + "\r\n";
    }
    // The closing boundary, with its trailing "--", ends the body.
    body += "--" + boundary + "--\r\n";

    HttpRequest post;
    // The method name is escaped into the path, e.g. method "a.b" gives "<base>/method/a.b", since
    // '.' is kept.
    post.url = base + "/method/" + escapeQuery(method);
    post.method = "POST";
    post.timeout = 180;
    post.replyKind = ReplyKind::UploadService;
    post.body = std::move(body);
    post.headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    // The progress hook is set only when asked for; a total of 0 reports 0 rather than dividing by
    // zero.
    if (progress)
        post.uploadProgress = [progress](uint64_t sent, uint64_t total) {
            log("SocialHttpClient: progress %f\n", total ? double(sent) / double(total) : 0.0);
            log("SocialHttpClient: uploading %llu/%llu\n", (unsigned long long)sent, (unsigned long long)total);
            progress(total ? float(sent) / float(total) : 0.f);
        };
    std::string error;
    uint64_t id = m_http.start(
        post,
        [done](HttpResponse response) {
            // An exchange that did not complete, or has a negative status, is a network failure
            // carrying the transport's message.
            if (!response.completed() || response.status < 0) {
                done(Value(), ServiceError{kServerDomain, kNoNetworkCode, {}, response.error});
                return;
            }
            auto [result, failure] = decodeReply(response.bodyText());
            // A JSON error from the site wins; otherwise a non-success status becomes an error
            // with that status as its code, while the decoded body still goes as the result.
            if (!failure && !response.isSuccess())
                failure = ServiceError{kServerDomain, response.status, {}, "The request failed."};
            done(result, failure);
        },
        &error);
    // A refused start also reports through a posted done, and 0 is returned as the id.
    if (!id)
        fail({kServerDomain, kNoNetworkCode, {}, error});
    return id;
}

void SocialHttpClient::requestWithMethodName(const std::string& method, const SocialParams& params,
    const std::string& httpMethod, SocialRequestDelegate* delegate)
{
    (void)httpMethod; // every method goes as a form POST
    // Only one request is tracked: a new one cancels the one under way, and that one's delegate is
    // replaced without being told.
    if (m_currentExchange)
        m_http.cancel(m_currentExchange);
    // The params are kept so that cancelCurrentRequest can name them to the delegate.
    m_currentParams = params;
    m_currentDelegate = delegate;
    m_currentExchange = send(
        method, params,
        [this](float progress) {
            // m_currentDelegate is read at each tick, so a forgotten delegate stops hearing
            // progress.
            if (m_currentDelegate)
                m_currentDelegate->socialUploadProgress(progress);
        },
        [this, params](const Value& result, const std::optional<ServiceError>& error) {
            // The exchange and the delegate are cleared before the delegate is told, so a new
            // request started from the callback is not undone afterwards.
            m_currentExchange = 0;
            SocialRequestDelegate* delegate = std::exchange(m_currentDelegate, nullptr);
            if (!delegate)
                return;
            if (error)
                delegate->socialRequestDidFail(params, *error);
            else
                delegate->socialRequestDidLoad(params, result);
        });
}

void SocialHttpClient::cancelCurrentRequest()
{
    // With nothing under way, nothing is reported.
    if (!m_currentExchange)
        return;
    m_http.cancel(m_currentExchange);
    m_currentExchange = 0;
    // The delegate is cleared before it is told of the cancellation, in the cancel domain, so it
    // hears of it once.
    SocialRequestDelegate* delegate = m_currentDelegate;
    m_currentDelegate = nullptr;
    if (delegate)
        delegate->socialRequestDidFail(m_currentParams, {kCancelDomain, 0, {}, "The request was cancelled."});
}

void SocialHttpClient::dialog(const std::string& action, const SocialParams& params, SocialDialogDelegate* delegate)
{
    std::string text;
    // The dialog's text comes from the attachment parameter's JSON, with its name and href on
    // separate lines, e.g. name "Hi" and href "x" give "Hi\nx"; a missing or non-JSON attachment
    // gives an empty text.
    if (auto attachment = Json::parse(socialParam(params, "attachment")); attachment && attachment->isDictionary()) {
        if ((*attachment)["name"].isString())
            text = (*attachment)["name"].asString();
        if ((*attachment)["href"].isString())
            text += (text.empty() ? "" : "\n") + (*attachment)["href"].asString();
    }
    // One dialog at a time: a second dialog replaces the delegate the first one would report to.
    m_dialogDelegate = delegate;
    m_presenter("Post to your wall", text, [this, action, params](bool share) {
        // Cancel reports socialDialogDidNotComplete and sends nothing.
        if (!share) {
            if (auto* delegate = std::exchange(m_dialogDelegate, nullptr))
                delegate->socialDialogDidNotComplete(params);
            return;
        }
        // Share sends the action as a REST method with the same params and no progress; the
        // exchange id is not kept, so cancelCurrentRequest does not reach it.
        send(action, params, nullptr, [this, params](const Value&, const std::optional<ServiceError>& error) {
            // The delegate is taken out first, so it is told once, and not at all if
            // forgetDelegates cleared it.
            auto* delegate = std::exchange(m_dialogDelegate, nullptr);
            if (!delegate)
                return;
            if (error)
                delegate->socialDialogDidFail(params, *error);
            else
                delegate->socialDialogDidComplete(params);
        });
    });
}

void SocialHttpClient::forgetDelegates(SocialSessionDelegate* session, SocialRequestDelegate* request,
    SocialDialogDelegate* dialog)
{
    // Each delegate is cleared only while it is still the one held, so forgetting a stale delegate
    // leaves a newer one in place; null arguments are ignored.
    if (session && m_sessionDelegate == session)
        m_sessionDelegate = nullptr;
    if (dialog && m_dialogDelegate == dialog)
        m_dialogDelegate = nullptr;
    if (request && m_currentDelegate == request) {
        m_currentDelegate = nullptr;
        // Forgetting the request delegate also cancels its exchange, whose done would otherwise
        // run for no one.
        if (m_currentExchange)
            m_http.cancel(std::exchange(m_currentExchange, 0));
    }
}

} // namespace platform

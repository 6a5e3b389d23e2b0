#pragma once

#include "Platform/Net/NetError.h"
#include "Platform/Net/ReplyKind.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
struct HttpRequest;
struct HttpResponse;
}

// One HTTP exchange that runs in the background and reports on the main run loop. It keeps itself alive
// from a successful send until it has called its callback (or been cancelled), so a caller may make one,
// configure it, send it and let go of it. Addresses and redirects are http or https only; TLS peers are
// verified. Each send counts the network activity indicator up, and the end of the exchange counts it down.
// Main thread only.
class AsyncHttpRequest : public std::enable_shared_from_this<AsyncHttpRequest> {
public:
    using Callback = std::function<void(AsyncHttpRequest& request)>;

    static constexpr double kDefaultTimeout = 60.0;
    static constexpr const char* kUnknownError = "unknown http error";

    // GET, 60 s, JSON headers on.
    static std::shared_ptr<AsyncHttpRequest> initWithStringURL(const std::string& url);
    static std::shared_ptr<AsyncHttpRequest> initWithURL(const std::string& url, const std::string& httpMethod);
    ~AsyncHttpRequest();

    // Called once with the request when the exchange ends; what it captures lives until then.
    void setCallback(Callback callback) { m_callback = std::move(callback); }

    // Sends the request with the body as UTF-8 (none: no body). False when it was sent before, or when the
    // exchange cannot start: then the indicator is counted down again, the error is set, no callback
    // follows and the request stays with its caller.
    bool sendRequestWithBody(const std::optional<std::string>& body);
    bool sendRequest() { return sendRequestWithBody(std::nullopt); }
    // Ends an exchange under way without its callback.
    void cancel();

    // A complete reply with a status of 200 to 299.
    bool isHTTPSuccess() const;
    // The error's description, or "unknown http error" without one.
    std::string getErrorString() const;
    // The body as text (empty for an empty body); none before the send or when it is not UTF-8.
    std::optional<std::string> getDataAsString() const;

    // Sets "Authorization: Basic <hash>" when a hash is given.
    static void setBasicAuthHeader(platform::HttpRequest& request, const std::optional<std::string>& base64hash);

    const std::string& urlStr() const { return m_urlStr; }
    void setUrlStr(std::string url) { m_urlStr = std::move(url); }
    const std::string& httpMethod() const { return m_httpMethod; }
    void setHttpMethod(std::string method) { m_httpMethod = std::move(method); }
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    const std::optional<std::string>& base64Auth() const { return m_base64Auth; }
    void setBase64Auth(std::optional<std::string> hash) { m_base64Auth = std::move(hash); }
    bool isContentTypeJSON() const { return m_isContentTypeJSON; }
    void setIsContentTypeJSON(bool json) { m_isContentTypeJSON = json; }
    // What the reply is for, which sets how large it may be (a JSON or text reply by default); a longer reply
    // fails the exchange.
    platform::ReplyKind replyKind() const { return m_replyKind; }
    void setReplyKind(platform::ReplyKind kind) { m_replyKind = kind; }

    // 0 before a response; -1 after a failure without one.
    int32_t httpStatus() const { return m_httpStatus; }
    // The body received (empty before the send).
    const std::vector<uint8_t>& receivedData() const { return m_receivedData; }
    const std::optional<platform::NetError>& httpError() const { return m_httpError; }
    bool wasSent() const { return m_sent; }
    // Sent and neither ended nor cancelled.
    bool isInFlight() const { return m_exchangeId != 0; }

    // Tags and a slot for the caller's own data, to match a reply with what asked for it.
    const std::string& requestIdStr() const { return m_requestIdStr; }
    void setRequestIdStr(std::string tag) { m_requestIdStr = std::move(tag); }
    int32_t requestId() const { return m_requestId; }
    void setRequestId(int32_t id) { m_requestId = id; }
    const std::any& userData() const { return m_userData; }
    void setUserData(std::any data) { m_userData = std::move(data); }

private:
    AsyncHttpRequest(std::string url, std::string method);
    void didFinish(platform::HttpResponse response);

    std::string m_urlStr;
    std::string m_httpMethod;
    double m_timeoutInterval = kDefaultTimeout;
    std::optional<std::string> m_base64Auth;
    bool m_isContentTypeJSON = true;
    platform::ReplyKind m_replyKind = platform::ReplyKind::Text;
    Callback m_callback;
    int32_t m_httpStatus = 0;
    std::vector<uint8_t> m_receivedData;
    std::optional<platform::NetError> m_httpError;
    bool m_sent = false;
    uint64_t m_exchangeId = 0;
    std::string m_requestIdStr;
    int32_t m_requestId = 0;
    std::any m_userData;
};

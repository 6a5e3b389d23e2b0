/*
 * Wraps one exchange with the shared asynchronous HTTP client. sendRequestWithBody builds a
 * platform request from the configured fields and starts it with a callback holding a strong
 * reference to this object. didFinish stores the status, body and any transport error, counts the
 * indicator down and calls the caller's callback once. cancel drops the callback and ends the
 * exchange instead. m_exchangeId is nonzero from a successful start until didFinish or cancel.
 */
#include "Classes/Promo/AsyncHttpRequest.h"

#include "Classes/Promo/NetworkActivityIndicator.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Net/AsyncHttpClient.h"
#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"

std::shared_ptr<AsyncHttpRequest> AsyncHttpRequest::initWithStringURL(const std::string& url)
{
    return initWithURL(url, "GET");
}

std::shared_ptr<AsyncHttpRequest> AsyncHttpRequest::initWithURL(const std::string& url, const std::string& httpMethod)
{
    return std::shared_ptr<AsyncHttpRequest>(new AsyncHttpRequest(url, httpMethod));
}

AsyncHttpRequest::AsyncHttpRequest(std::string url, std::string method)
    : m_urlStr(std::move(url))
    , m_httpMethod(std::move(method))
{
}

AsyncHttpRequest::~AsyncHttpRequest() = default;

void AsyncHttpRequest::setBasicAuthHeader(platform::HttpRequest& request, const std::optional<std::string>& base64hash)
{
    if (base64hash)
        request.headers.emplace_back("Authorization", "Basic " + *base64hash);
}

bool AsyncHttpRequest::sendRequestWithBody(const std::optional<std::string>& body)
{
    // m_sent is set before the start is tried, so a request whose start failed also refuses a
    // second send.
    if (m_sent)
        return false;
    platform::HttpRequest request;
    request.url = m_urlStr;
    request.method = m_httpMethod;
    request.timeout = m_timeoutInterval;
    request.replyKind = m_replyKind;
    setBasicAuthHeader(request, m_base64Auth);
    if (m_isContentTypeJSON) {
        request.headers.emplace_back("Accept", "application/json");
        request.headers.emplace_back("Content-Type", "application/json");
    }
    if (body)
        request.body = *body;
    m_sent = true;
    m_receivedData.clear();
    m_receivedData.reserve(10240);
    NetworkActivityIndicator::on();

    std::string error;
    // The lambda's copy of self is what keeps the request alive after the caller lets go of it.
    std::shared_ptr<AsyncHttpRequest> self = shared_from_this();
    m_exchangeId = platform::AsyncHttpClient::shared().start(
        request, [self](platform::HttpResponse response) { self->didFinish(std::move(response)); }, &error);
    // An id of 0 is how the client reports that it could not start; error then holds its reason.
    if (m_exchangeId != 0)
        return true;
    // Nothing will call back: the indicator comes down now and the caller runs its failure path.
    NetworkActivityIndicator::off();
    m_httpStatus = -1;
    m_httpError = platform::NetError{platform::NetError::kTransportDomain, platform::NetError::kTransportCode, error};
    platform::log("AsyncHttpRequest: cannot send %s %s: %s", m_httpMethod.c_str(), m_urlStr.c_str(), error.c_str());
    return false;
}

void AsyncHttpRequest::cancel()
{
    if (m_exchangeId == 0)
        return;
    // The exchange holds the last reference, perhaps: keep this object until the end of the call.
    std::shared_ptr<AsyncHttpRequest> keep = shared_from_this();
    uint64_t id = m_exchangeId;
    m_exchangeId = 0;
    // Clearing the callback releases what the caller captured and keeps it from being called.
    m_callback = nullptr;
    platform::AsyncHttpClient::shared().cancel(id);
    NetworkActivityIndicator::off();
}

void AsyncHttpRequest::didFinish(platform::HttpResponse response)
{
    m_exchangeId = 0;
    m_httpStatus = response.status;
    m_receivedData = std::move(response.body);
    // A response that did not complete keeps its status and body, but the transport error makes
    // isHTTPSuccess false.
    if (!response.completed())
        m_httpError = platform::NetError{platform::NetError::kTransportDomain, platform::NetError::kTransportCode,
            response.error};
    NetworkActivityIndicator::off();
    // The callback is let go once called, with whatever it kept alive.
    Callback callback = std::move(m_callback);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly; the
    // local copy is destroyed only after the call returns.
    m_callback = nullptr;
    if (callback)
        callback(*this);
}

// Example: status 204 with no error gives true, while 304, or 200 after an incomplete transfer,
// gives false.
bool AsyncHttpRequest::isHTTPSuccess() const { return !m_httpError && m_httpStatus >= 200 && m_httpStatus < 300; }

std::string AsyncHttpRequest::getErrorString() const
{
    if (m_httpError && !m_httpError->localizedDescription.empty())
        return m_httpError->localizedDescription;
    return kUnknownError;
}

std::optional<std::string> AsyncHttpRequest::getDataAsString() const
{
    // An empty body passes the UTF-8 check and yields an empty string; before sending, the result
    // is none instead.
    if (!m_sent || !platform::isValidUtf8(m_receivedData))
        return std::nullopt;
    return std::string(m_receivedData.begin(), m_receivedData.end());
}

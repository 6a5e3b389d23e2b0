#pragma once

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"

#include <curl/curl.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace platform {

// One libcurl easy handle set up by the rules every exchange of the app follows: http and https only
// (redirects too), TLS peers verified, at most 10 redirects, the request's time-out for the whole
// exchange, no 100-continue round trip. The body goes to memory or to an open file descriptor, at most the
// limit of the request's kind of reply: a longer one is stopped there and fails, with a log line.
// HttpClient runs it on the caller's thread, AsyncHttpClient in its multi handle.
class CurlTransfer {
public:
    // None, with `error` set, for an address that is not http or https, another method than GET, POST or
    // PUT, or no handle. `fd` >= 0 streams the body into that descriptor instead of memory.
    static std::unique_ptr<CurlTransfer> make(const HttpRequest& request, std::string& error, int fd = -1);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return m_curl; }
    // The outcome once libcurl reports `result` for this handle; the body moves into the response.
    HttpResponse finish(CURLcode result);

    static void ensureCurlInitialised();

private:
    CurlTransfer() = default;
    static size_t writeBody(char* data, size_t size, size_t count, void* user);
    static int transferInfo(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);

    CURL* m_curl = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_body; // kept alive for the handle
    char m_errorBuffer[CURL_ERROR_SIZE] = {0};
    std::vector<uint8_t> m_received;
    int m_fd = -1;
    std::string m_url;
    ReplyKind m_replyKind = ReplyKind::Text;
    uint64_t m_bodyLimit = 0;
    uint64_t m_bodyBytes = 0;
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    int m_writeErrno = 0;
    std::function<void(uint64_t, uint64_t)> m_uploadProgress;
    uint64_t m_lastSent = 0;
};

} // namespace platform

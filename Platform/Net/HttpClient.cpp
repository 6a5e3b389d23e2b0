#include "Platform/Net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasHttpScheme(const std::string& url)
{
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Where the body goes: memory, or an open file descriptor.
struct Sink {
    std::vector<uint8_t>* memory = nullptr;
    int fd = -1;
    uint64_t bytes = 0; // body bytes taken so far
    bool writeFailed = false;
    int writeErrno = 0;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    size_t length = size * count;
    if (sink->memory) {
        sink->memory->insert(sink->memory->end(), data, data + length);
        return length;
    }
    size_t written = 0;
    while (written < length) {
        ssize_t n = ::write(sink->fd, data + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->writeFailed = true;
            sink->writeErrno = n < 0 ? errno : ENOSPC;
            return 0; // makes curl abort the transfer
        }
        written += size_t(n);
    }
    sink->bytes += length;
    return length;
}

// Runs one exchange into `sink`. Fills status and error of `response`.
void perform(const HttpRequest& request, Sink& sink, HttpResponse& response)
{
    response = HttpResponse{};
    if (!hasHttpScheme(request.url)) {
        response.error = "unsupported address (only http and https): " + request.url;
        return;
    }
    if (request.method != "GET" && request.method != "POST" && request.method != "PUT") {
        response.error = "unsupported method: " + request.method;
        return;
    }
    ensureCurlInitialised();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        response.error = "could not create an HTTP handle";
        return;
    }
    CURL* h = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // safe on any thread
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    long timeoutMs = std::max(1L, long(request.timeout * 1000.0));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    if (request.method != "GET") {
        // A body (possibly empty) makes libcurl send Content-Length; PUT reuses the same path.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        if (request.method == "PUT")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
    }

    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : request.headers)
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    headerList = curl_slist_append(headerList, "Expect:"); // no 100-continue round trip
    std::unique_ptr<curl_slist, ListDeleter> headers(headerList);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);

    CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = status > 0 ? int(status) : -1;
    if (sink.writeFailed)
        response.error = std::string("could not write the download: ") + std::strerror(sink.writeErrno);
    else if (result != CURLE_OK)
        response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
}

} // namespace

HttpResponse HttpClient::send(const HttpRequest& request)
{
    HttpResponse response;
    std::vector<uint8_t> body;
    Sink sink;
    sink.memory = &body;
    perform(request, sink, response);
    response.body = std::move(body);
    return response;
}

HttpResponse HttpClient::download(const HttpRequest& request, const std::string& path, bool requireBody)
{
    HttpResponse response;
    if (path.empty()) {
        response.error = "no file to download into";
        return response;
    }
    std::string temp = path + ".download-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        response.error = "could not create " + temp + ": " + std::strerror(errno);
        return response;
    }
    ::fchmod(fd, 0644);
    Sink sink;
    sink.fd = fd;
    perform(request, sink, response);

    bool ok = response.isSuccess();
    if (ok && requireBody && sink.bytes == 0) {
        response.error = "the reply has no body";
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        response.error = std::string("could not write the download: ") + std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        response.error = std::string("could not write the download: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        response.error = "could not replace " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return response;
}

} // namespace platform

#include "Platform/Net/CurlTransfer.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TextCase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

bool hasHttpScheme(const std::string& url)
{
    std::string lower = lowered(url.substr(0, 8));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

} // namespace

void CurlTransfer::ensureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::unique_ptr<CurlTransfer> CurlTransfer::make(const HttpRequest& request, std::string& error, int fd)
{
    if (!hasHttpScheme(request.url)) {
        error = "unsupported address (only http and https): " + request.url;
        return nullptr;
    }
    if (request.method != "GET" && request.method != "POST" && request.method != "PUT") {
        error = "unsupported method: " + request.method;
        return nullptr;
    }
    ensureCurlInitialised();
    std::unique_ptr<CurlTransfer> transfer(new CurlTransfer);
    transfer->m_curl = curl_easy_init();
    if (!transfer->m_curl) {
        error = "could not create an HTTP handle";
        return nullptr;
    }
    transfer->m_fd = fd;
    transfer->m_url = request.url;
    transfer->m_replyKind = request.replyKind;
    transfer->m_bodyLimit = replyLimit(request.replyKind);
    CURL* h = transfer->m_curl;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, transfer->m_errorBuffer);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"); // redirects too
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // safe on any thread
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extraCaFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.extraCaFile.c_str()); // libcurl copies the string
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    long timeoutMs = std::max(1L, long(request.timeout * 1000.0));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, transfer.get());

    if (request.method != "GET") {
        // A body (possibly empty) makes libcurl send Content-Length; PUT reuses the same path.
        transfer->m_body = request.body;
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer->m_body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, transfer->m_body.data());
        if (request.method == "PUT")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
    }

    if (request.uploadProgress) {
        transfer->m_uploadProgress = request.uploadProgress;
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::transferInfo);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, transfer.get());
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    for (const auto& [name, value] : request.headers)
        transfer->m_headers = curl_slist_append(transfer->m_headers, (name + ": " + value).c_str());
    transfer->m_headers = curl_slist_append(transfer->m_headers, "Expect:"); // no 100-continue round trip
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, transfer->m_headers);
    return transfer;
}

CurlTransfer::~CurlTransfer()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    if (m_headers)
        curl_slist_free_all(m_headers);
}

size_t CurlTransfer::writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<CurlTransfer*>(user);
    size_t length = size * count;
    // Counted as decoded, so a compressed reply cannot pass the limit either.
    if (length > transfer->m_bodyLimit - transfer->m_bodyBytes) {
        transfer->m_tooLarge = true;
        return 0; // makes curl abort the transfer
    }
    transfer->m_bodyBytes += length;
    if (transfer->m_fd < 0) {
        transfer->m_received.insert(transfer->m_received.end(), data, data + length);
        return length;
    }
    size_t written = 0;
    while (written < length) {
        ssize_t n = ::write(transfer->m_fd, data + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            transfer->m_writeFailed = true;
            transfer->m_writeErrno = n < 0 ? errno : ENOSPC;
            return 0; // makes curl abort the transfer
        }
        written += size_t(n);
    }
    return length;
}

int CurlTransfer::transferInfo(void* user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow)
{
    auto* transfer = static_cast<CurlTransfer*>(user);
    // libcurl also calls while nothing moves: report only what is new.
    if (upNow > 0 && uint64_t(upNow) != transfer->m_lastSent) {
        transfer->m_lastSent = uint64_t(upNow);
        transfer->m_uploadProgress(uint64_t(upNow), uint64_t(std::max(upTotal, upNow)));
    }
    return 0;
}

HttpResponse CurlTransfer::finish(CURLcode result)
{
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = status > 0 ? int(status) : -1;
    if (m_tooLarge) {
        std::string limit = replyLimitText(m_replyKind);
        log("HTTP: the reply from %s passed its limit of %s; stopped", m_url.c_str(), limit.c_str());
        response.error = "the reply passed its limit of " + limit;
        // A cut-off body is no reply: none of it is handed on.
        std::vector<uint8_t>().swap(m_received);
        return response;
    }
    if (m_writeFailed)
        response.error = std::string("could not write the download: ") + std::strerror(m_writeErrno);
    else if (result != CURLE_OK)
        response.error = m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(result);
    response.body = std::move(m_received);
    return response;
}

} // namespace platform

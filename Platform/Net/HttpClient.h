#pragma once

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"

#include <string>

namespace platform {

// Synchronous HTTP over libcurl, usable from any thread (each call blocks its caller). TLS peers are
// verified; addresses other than http and https are refused, also as redirect targets.
class HttpClient {
public:
    static HttpResponse send(const HttpRequest& request);

    // Sends the request and streams the body into `path`. The file is replaced only by a complete 2xx
    // reply (written beside it, then renamed), and with `requireBody` only by one with a body; anything
    // else leaves the path as it was and the response's error or status says why. The response carries
    // no body.
    static HttpResponse download(const HttpRequest& request, const std::string& path, bool requireBody = false);
};

} // namespace platform

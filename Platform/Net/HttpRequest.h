#pragma once

#include "Platform/Net/ReplyKind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One HTTP exchange to send with HttpClient. Only http and https addresses are fetched.
struct HttpRequest {
    std::string url;
    std::string method = "GET"; // GET, POST or PUT
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // sent for POST and PUT
    double timeout = 60.0; // seconds for the whole exchange
    bool followRedirects = true;
    ReplyKind replyKind = ReplyKind::Text;
    // For tests: a PEM file of CA certificates trusted for this exchange as well (the system's CA folder
    // still is). It only adds trust: peers and host names are verified all the same.
    std::string extraCaFile;
    // Body bytes sent so far of the total, each time more went out. HttpClient calls it on the caller's
    // thread, AsyncHttpClient on its loop (never after the exchange reported or was cancelled).
    std::function<void(uint64_t sent, uint64_t total)> uploadProgress;
};

} // namespace platform

#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// One HTTP exchange to send with HttpClient. Only http and https addresses are fetched.
struct HttpRequest {
    std::string url;
    std::string method = "GET"; // GET, POST or PUT
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;           // sent for POST and PUT
    double timeout = 60.0;      // seconds for the whole exchange
    bool followRedirects = true;
};

} // namespace platform

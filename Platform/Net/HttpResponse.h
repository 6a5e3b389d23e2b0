#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What came back from an HttpClient exchange.
struct HttpResponse {
    // The final status code, or -1 when no response arrived at all.
    int status = -1;
    std::vector<uint8_t> body;
    // Empty when the exchange completed; otherwise why it did not (a status may still be set when the
    // connection broke off after the headers).
    std::string error;

    bool completed() const { return error.empty(); }
    bool isSuccess() const { return completed() && status >= 200 && status < 300; }
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

} // namespace platform

#pragma once

#include <string>

namespace platform {

// A failed network exchange: who reports it (domain), a numeric code and a text for people.
struct NetError {
    // The domain of failures where no usable response arrived (refused, unreachable, timed out, cut off).
    static constexpr const char* kTransportDomain = "platform.net";
    static constexpr int kTransportCode = -1;

    std::string domain;
    int code = 0;
    std::string localizedDescription;
};

} // namespace platform

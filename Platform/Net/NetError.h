#pragma once

#include <string>

namespace platform {

// A failed network exchange: who reports it (domain), a numeric code and a text for people.
struct NetError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
};

} // namespace platform

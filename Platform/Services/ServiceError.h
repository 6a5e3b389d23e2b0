#pragma once

#include <string>

namespace platform {

// A failed call to an outside service: who reports it (domain), a numeric code, the service's own error
// code when it sent one ("BadAuthentication"), and a text for people.
struct ServiceError {
    std::string domain;
    int code = 0;
    std::string serverCode;
    std::string localizedDescription;
};

} // namespace platform

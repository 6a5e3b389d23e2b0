#pragma once

#include "Platform/Services/MailMessage.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Hands a composed mail to whatever sends it.
class MailTransport {
public:
    // Nothing when the mail was handed over, else the error's text. Runs on the main loop.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    virtual ~MailTransport() = default;
    virtual void send(const MailMessage& message, Completion completion) = 0;
};

} // namespace platform

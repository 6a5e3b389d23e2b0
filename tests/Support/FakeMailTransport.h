#pragma once

// A mail transport for tests: keeps every message it is given and answers on the main loop with the result
// it was told to give (handed over, by default).

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/MailTransport.h"

#include <optional>
#include <string>
#include <vector>

class FakeMailTransport : public platform::MailTransport {
public:
    void send(const platform::MailMessage& message, Completion completion) override
    {
        sent.push_back(message);
        auto error = failure;
        platform::RunLoop::main().post([completion, error] { completion(error); });
    }
    void failWith(std::string error) { failure = std::move(error); }

    std::vector<platform::MailMessage> sent;
    std::optional<std::string> failure;
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct MailAttachment {
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string fileName; // the name the recipient sees
};

// One mail as the composer holds it.
struct MailMessage {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::optional<MailAttachment> attachment;

    // The body as the mail client gets it: plain text, with the address of every link written out.
    std::string plainTextBody() const;

    // HTML to plain text: paragraphs and line breaks become line breaks, a link becomes its text followed by
    // its address in brackets (only the address when the text is the address), other tags go, references are
    // unescaped.
    static std::string plainTextFromHtml(std::string_view html);

    // A plain address (local@domain.tld) that cannot be read as an option or a mailto: address with headers.
    static bool isValidAddress(std::string_view address);
};

} // namespace platform

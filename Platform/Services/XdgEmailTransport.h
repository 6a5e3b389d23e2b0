#pragma once

#include "Platform/Services/MailTransport.h"

#include <string>
#include <vector>

namespace platform {

// Hands mail to the desktop's mail client with `xdg-email`, started with an argument vector on a worker
// thread: the subject, the body as plain text, the recipients and the attachment, which is first written to
// <home>/Library/Caches/Outbox/ under its own name (the mail client may read it long after the sender has
// deleted its file). The hand-off succeeded when xdg-email ends with status 0, or is still running after
// `timeoutSeconds` (it has become the mail client); else its error message is the failure's text.
class XdgEmailTransport : public MailTransport {
public:
    explicit XdgEmailTransport(double timeoutSeconds = 15.0);

    void send(const MailMessage& message, Completion completion) override;

    static bool isInstalled();
    // The argument vector for the message with its attachment at `attachmentPath` (empty: none). Recipients
    // that are not plain addresses are left out.
    static std::vector<std::string> arguments(const MailMessage& message, const std::string& attachmentPath);
    // Writes the attachment where the mail client can read it; its path, or empty on failure.
    static std::string writeAttachment(const MailAttachment& attachment);

private:
    double m_timeout;
};

} // namespace platform

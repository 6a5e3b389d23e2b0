#pragma once

#include "Platform/Services/MailMessage.h"
#include "Platform/UI/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Button;
class Label;
class MailComposeViewController;
class MailTransport;
class Settings;
class TextField;
class TextView;

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

// Told once how the composer ended; the delegate then dismisses it.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // `error` is the failure's text (empty unless the result is Failed).
    virtual void mailComposeController(MailComposeViewController&, MailComposeResult, const std::string& /*error*/) { }
};

// The in-app mail screen, presented modally: To, Subject, the body and the attachment's name and size, with
// Cancel and Send. To, Subject and the body are edited in place (To takes addresses separated by commas,
// semicolons or blanks); an HTML body is shown, edited and sent as the plain text it reads as. Send hands the
// mail as typed to the transport (the desktop's mail client by default) and reports Sent or Failed with the
// error's text when the hand-off is over; Cancel reports Cancelled. Saved never happens here: drafts are the
// mail client's business. Without a delegate the screen dismisses itself.
class MailComposeViewController : public ViewController {
public:
    // The desktop can take mail (xdg-email is installed and a program handles mailto: addresses) and the setting
    // "mailEnabled" is not false.
    static bool canSendMail();
    static bool canSendMail(const Settings& settings);

    MailComposeViewController();
    explicit MailComposeViewController(std::shared_ptr<MailTransport> transport);
    ~MailComposeViewController() override;

    MailComposeViewControllerDelegate* mailComposeDelegate() const { return m_delegate; }
    void setMailComposeDelegate(MailComposeViewControllerDelegate* delegate) { m_delegate = delegate; }

    void setToRecipients(std::vector<std::string> recipients);
    void setSubject(std::string subject);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(std::vector<uint8_t> data, std::string mimeType, std::string fileName);
    const MailMessage& message() const { return m_message; }

    // What the two buttons do.
    void send();
    void cancel();
    bool isSending() const { return m_sending; }
    bool isFinished() const { return m_finished; }

    // The screen's parts (null until the view is loaded).
    std::shared_ptr<Button> sendButton() const { return m_send; }
    std::shared_ptr<Button> cancelButton() const { return m_cancel; }
    std::shared_ptr<TextField> toField() const { return m_to; }
    std::shared_ptr<TextField> subjectField() const { return m_subject; }
    std::shared_ptr<TextView> bodyView() const { return m_body; }
    std::string shownRecipients() const;
    std::string shownAttachment() const;

    void loadView() override;
    void viewDidLoad() override;

    // "Tavrin.mp4 (1023 kB)".
    static std::string attachmentDescription(const MailAttachment& attachment);
    // The addresses of a To line: the pieces between commas, semicolons and blanks.
    static std::vector<std::string> recipientsFromText(const std::string& text);

private:
    void layout();
    void showMessage();
    // The message as the fields now hold it.
    void takeTypedFields();
    void finish(MailComposeResult result, const std::string& error);

    std::shared_ptr<MailTransport> m_transport;
    MailComposeViewControllerDelegate* m_delegate = nullptr;
    MailMessage m_message;
    bool m_sending = false;
    bool m_finished = false;
    std::shared_ptr<Button> m_send;
    std::shared_ptr<Button> m_cancel;
    std::shared_ptr<Label> m_title;
    std::shared_ptr<TextField> m_to;
    std::shared_ptr<TextField> m_subject;
    std::shared_ptr<Label> m_attachment;
    std::shared_ptr<TextView> m_body;
    std::vector<std::shared_ptr<View>> m_rowViews;
};

} // namespace platform

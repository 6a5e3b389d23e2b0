/*
 * Builds a mail compose screen laid out by hand: a bar with Cancel, the title and Send, rows for
 * recipients, subject and an optional attachment, and a body view. The setters store into
 * m_message and call showMessage, which does nothing until viewDidLoad has made the views;
 * viewDidLoad then shows whatever was set before. Send reads the typed fields back into the
 * message and hands it to the MailTransport. The transport's callback calls finish, which tells
 * the delegate or else dismisses the screen. m_sending and m_finished turn later Send or Cancel
 * taps into no-ops.
 */
#include "Platform/Services/MailComposeViewController.h"

#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/XdgEmailTransport.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/UrlOpener.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace platform {

namespace {

// Sizes in points for the layout below.
constexpr double kBarHeight = 44;
constexpr double kRowHeight = 40;
constexpr double kMargin = 12;
constexpr double kCaptionWidth = 100;
// Between a caption and its value.
constexpr double kCaptionGap = 8;
// The bar's buttons; the title has the width between them.
constexpr double kBarButtonWidth = 80;
const Color kBar = Color::gray(0.9f);
const Color kRule = Color::gray(0.8f);
const Color kCaption = Color::gray(0.45f);
// Dark enough to read on the bar.
const Color kTint = Color::rgba8(0, 90, 190);

// The screen's root view: lays its parts out again whenever the presentation gives it its size.
class ComposeView : public View {
public:
    explicit ComposeView(const Rect& frame)
        : View(frame)
    {
    }
    // Every frame change, including the first size the presentation gives, reruns the controller's
    // layout.
    void setFrame(const Rect& frame) override
    {
        View::setFrame(frame);
        if (onLayout)
            onLayout();
    }
    // Set by loadView. While it is empty, a frame change only moves the view.
    std::function<void()> onLayout;
};

// Shared makers, so every caption, field and bar button gets the same fonts and colors.
std::shared_ptr<Label> makeLabel(double size, Color color, bool bold = false)
{
    auto label = std::make_shared<Label>();
    label->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

std::shared_ptr<TextField> makeField()
{
    auto field = std::make_shared<TextField>();
    field->setFont(Font::systemFont(17));
    field->setTextColor(Color::black());
    return field;
}

std::shared_ptr<Button> makeBarButton(const std::string& title, bool bold)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setTitle(localized(title));
    button->setTitleFont(bold ? Font::boldSystemFont(17) : Font::systemFont(17));
    button->setTitleColor(kTint);
    // Both buttons are disabled during and after sending, and show gray instead of the tint.
    button->setTitleColor(Color::gray(0.4f), ControlStateDisabled);
    return button;
}

} // namespace

bool MailComposeViewController::canSendMail() { return canSendMail(Settings::shared()); }

bool MailComposeViewController::canSendMail(const Settings& settings)
{
    // Only an explicit false turns mail off. A missing or non-bool setting leaves the decision to
    // the checks below.
    Value enabled = settings.value("mailEnabled");
    if (enabled.isBool() && !enabled.asBool())
        return false;
    // xdg-email alone only fails without a mail program ("no method available for opening mailto:"), and only
    // after the user has written the mail: the program is the desktop's handler of mailto: addresses.
    return XdgEmailTransport::isInstalled() && UrlOpener::desktopHasHandler("mailto");
}

MailComposeViewController::MailComposeViewController()
    : MailComposeViewController(std::make_shared<XdgEmailTransport>())
{
}

MailComposeViewController::MailComposeViewController(std::shared_ptr<MailTransport> transport)
    : m_transport(std::move(transport))
{
}

MailComposeViewController::~MailComposeViewController()
{
    // The buttons' targets were registered with this and call into it, so they are removed before
    // the controller goes.
    if (m_send)
        m_send->removeTarget(this);
    if (m_cancel)
        m_cancel->removeTarget(this);
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients)
{
    m_message.toRecipients = std::move(recipients);
    showMessage();
}

void MailComposeViewController::setSubject(std::string subject)
{
    m_message.subject = std::move(subject);
    showMessage();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    m_message.body = std::move(body);
    m_message.bodyIsHTML = isHTML;
    showMessage();
}

void MailComposeViewController::addAttachmentData(std::vector<uint8_t> data, std::string mimeType, std::string fileName)
{
    // There is one attachment slot, so a later call replaces the earlier attachment.
    m_message.attachment = MailAttachment{std::move(data), std::move(mimeType), std::move(fileName)};
    showMessage();
}

std::string MailComposeViewController::attachmentDescription(const MailAttachment& attachment)
{
    char size[64];
    // Example: 1536 bytes gives "1 kB" because of integer division, and 3,670,016 bytes gives "3.5
    // MB".
    double bytes = static_cast<double>(attachment.data.size());
    if (attachment.data.size() < 1024)
        std::snprintf(size, sizeof size, "%zu bytes", attachment.data.size());
    else if (attachment.data.size() < 1024 * 1024)
        std::snprintf(size, sizeof size, "%zu kB", attachment.data.size() / 1024);
    else
        std::snprintf(size, sizeof size, "%.1f MB", bytes / (1024.0 * 1024.0));
    return attachment.fileName + " (" + size + ")";
}

std::vector<std::string> MailComposeViewController::recipientsFromText(const std::string& text)
{
    std::vector<std::string> recipients;
    std::string current;
    // The appended comma flushes the last address. Runs of separators count as one, so "a@x,
    // b@y;;c@z" gives three recipients and an empty text gives none.
    for (char c : text + ",") {
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty())
                recipients.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return recipients;
}

// Empty before the view has loaded.
std::string MailComposeViewController::shownRecipients() const { return m_to ? m_to->text() : std::string(); }

std::string MailComposeViewController::shownAttachment() const
{
    // Empty when layout hid the row because the message has no attachment.
    return m_attachment && !m_attachment->isHidden() ? m_attachment->text() : std::string();
}

void MailComposeViewController::loadView()
{
    // Starts at the screen's bounds. Later frames come from the presentation and trigger layout.
    auto root = std::make_shared<ComposeView>(Screen::main().bounds());
    root->setBackgroundColor(Color::white());
    root->setClipsToBounds(true);
    root->onLayout = [this] { layout(); };
    setView(root);
}

void MailComposeViewController::viewDidLoad()
{
    auto root = view();
    auto bar = std::make_shared<View>();
    bar->setBackgroundColor(kBar);
    m_title = makeLabel(17, Color::black(), true);
    m_title->setText(localized("New Message"));
    m_title->setTextAlignment(TextAlignment::Center);
    m_cancel = makeBarButton("Cancel", false);
    m_send = makeBarButton("Send", true);
    // The targets are keyed by this, so the destructor can remove them.
    m_cancel->addTarget(this, ControlEvent::TouchUpInside, [this] { cancel(); });
    m_send->addTarget(this, ControlEvent::TouchUpInside, [this] { send(); });
    // layout indexes this vector: 0 is the bar, 1 to 3 are the captions, and 4 to 6 are the rules
    // under the rows.
    m_rowViews = {bar};

    m_to = makeField();
    m_subject = makeField();
    m_attachment = makeLabel(15, Color::black());
    m_body = std::make_shared<TextView>();
    m_body->setFont(Font::systemFont(17));
    m_body->setTextColor(Color::black());
    m_body->setBackgroundColor(Color::white());
    for (auto caption : {"To:", "Subject:", "Attachment:"}) {
        auto label = makeLabel(15, kCaption);
        label->setText(localized(caption));
        m_rowViews.push_back(label);
    }
    for (int i = 0; i < 3; ++i) {
        auto rule = std::make_shared<View>();
        rule->setBackgroundColor(kRule);
        m_rowViews.push_back(rule);
    }
    // The bar goes in first, so the title and buttons added below are drawn over it.
    for (const auto& v : m_rowViews)
        root->addSubview(v);
    for (const auto& v :
        std::initializer_list<std::shared_ptr<View>>{m_title, m_cancel, m_send, m_to, m_subject, m_attachment, m_body})
        root->addSubview(v);
    // Shows anything set before the view loaded.
    showMessage();
}

void MailComposeViewController::layout()
{
    // Frame changes can arrive before viewDidLoad has made the parts. m_send is made there, so it
    // marks them ready.
    if (!isViewLoaded() || !m_send)
        return;
    double w = view()->bounds().width();
    double h = view()->bounds().height();
    m_rowViews[0]->setFrame(Rect(0, 0, w, kBarHeight));
    m_cancel->setFrame(Rect(4, 4, kBarButtonWidth, kBarHeight - 8));
    m_send->setFrame(Rect(w - 4 - kBarButtonWidth, 4, kBarButtonWidth, kBarHeight - 8));
    // The title spans the space between the buttons with 8 points on either side. For w = 320 it
    // gets x 88 and width 144.
    m_title->setFrame(Rect(8 + kBarButtonWidth, 0, std::max(0.0, w - 2 * (8 + kBarButtonWidth)), kBarHeight));

    bool hasAttachment = m_message.attachment.has_value();
    // valueX is 12 + 100 + 8 = 120 for every row.
    double valueX = kMargin + kCaptionWidth + kCaptionGap;
    double valueWidth = std::max(0.0, w - valueX - kMargin);
    std::shared_ptr<View> values[3] = {m_to, m_subject, m_attachment};
    double y = kBarHeight;
    for (int row = 0; row < 3; ++row) {
        // To and Subject always show. The attachment row shows only when the message has an
        // attachment, and a hidden row takes no height.
        bool shown = row < 2 || hasAttachment;
        // The captions sit at 1 to 3 and their rules at 4 to 6, matching the order in viewDidLoad.
        auto& caption = m_rowViews[static_cast<size_t>(1 + row)];
        auto& rule = m_rowViews[static_cast<size_t>(4 + row)];
        caption->setHidden(!shown);
        rule->setHidden(!shown);
        values[row]->setHidden(!shown);
        if (!shown)
            continue;
        caption->setFrame(Rect(kMargin, y, kCaptionWidth, kRowHeight));
        // A field's text sits its inset inside it; the attachment's name lines up with it.
        double inset = row < 2 ? TextField::kInset : 0;
        values[row]->setFrame(Rect(valueX - inset, y, valueWidth + inset, kRowHeight));
        rule->setFrame(Rect(0, y + kRowHeight, w, 1));
        // One point is added for the rule under each row. With all three rows shown, y ends at 44
        // + 3 × 41 = 167.
        y += kRowHeight + 1;
    }
    // The body takes the rest of the screen, its text lined up with the captions.
    double bodyX = kMargin - TextView::kInset;
    m_body->setFrame(Rect(bodyX, y + kMargin - TextView::kInset, std::max(0.0, w - 2 * bodyX),
        std::max(0.0, h - y - 2 * (kMargin - TextView::kInset))));
}

void MailComposeViewController::showMessage()
{
    // m_to exists only after viewDidLoad. Before that, the message is only stored.
    if (!m_to)
        return;
    std::string to;
    // Joined with ", ". recipientsFromText splits on commas and blanks, so the shown text reads
    // back into the same list.
    for (const auto& r : m_message.toRecipients)
        to += (to.empty() ? "" : ", ") + r;
    m_to->setText(to);
    m_subject->setText(m_message.subject);
    m_attachment->setText(m_message.attachment ? attachmentDescription(*m_message.attachment) : std::string());
    m_body->setText(m_message.plainTextBody());
    layout(); // the attachment row follows the message
}

void MailComposeViewController::takeTypedFields()
{
    if (!m_to)
        return;
    // Editing is ended before the fields are read, so the values taken below are the final ones.
    m_to->resignFirstResponder();
    m_subject->resignFirstResponder();
    m_body->resignFirstResponder();
    // The To text is split again, so what the user typed replaces the list that setToRecipients
    // gave.
    m_message.toRecipients = recipientsFromText(m_to->text());
    m_message.subject = m_subject->text();
    // What the body view shows is the text itself, also where it came as HTML.
    m_message.body = m_body->text();
    m_message.bodyIsHTML = false;
}

void MailComposeViewController::send()
{
    // Guards against repeated taps: once a send is under way or the screen has finished, Send does
    // nothing.
    if (m_sending || m_finished)
        return;
    // The typed fields are taken before anything else, so even the failure without a transport
    // keeps what the user wrote.
    takeTypedFields();
    if (!m_transport) {
        finish(MailComposeResult::Failed, "No mail transport.");
        return;
    }
    // Set before the transport is called, so a Cancel tap during the hand-off is ignored.
    m_sending = true;
    if (m_send) {
        m_send->setEnabled(false);
        m_cancel->setEnabled(false);
        m_title->setText(localized("Sending..."));
    }
    // The screen may be gone by the time the hand-off ends: then nobody is told.
    std::weak_ptr<ViewController> weak = weak_from_this();
    m_transport->send(m_message, [weak](const std::optional<std::string>& error) {
        // weak_from_this gives a ViewController pointer. The cast back reaches this class's
        // members.
        auto self = std::static_pointer_cast<MailComposeViewController>(weak.lock());
        if (!self)
            return;
        // Cleared before finish, so the controller no longer reads as sending when the delegate is
        // told.
        self->m_sending = false;
        if (error)
            self->finish(MailComposeResult::Failed, *error);
        else
            self->finish(MailComposeResult::Sent, {});
    });
}

void MailComposeViewController::cancel()
{
    if (m_sending || m_finished)
        return;
    // Cancel goes through the same path as Send, so the delegate hears Cancelled with an empty
    // error.
    finish(MailComposeResult::Cancelled, {});
}

void MailComposeViewController::finish(MailComposeResult result, const std::string& error)
{
    // Set first: from here on, both send and cancel return at once.
    m_finished = true;
    if (m_send) {
        m_send->setEnabled(false);
        m_cancel->setEnabled(false);
        // The hand-off is over: the title no longer says it is under way.
        m_title->setText(localized("New Message"));
    }
    // Holds a strong reference while the delegate runs or the screen is dismissed, because either
    // may release the other owners.
    auto keep = weak_from_this().lock();
    // Without a delegate, a presented screen dismisses itself. With one, closing the screen is
    // left to the delegate.
    if (m_delegate)
        m_delegate->mailComposeController(*this, result, error);
    else if (presentingViewController())
        dismissModalViewControllerAnimated(true);
}

} // namespace platform

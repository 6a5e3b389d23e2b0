/*
 * Decides whether the newsletter question is due, asks it through an alert, and on YES opens a
 * mail carrying a device token. The asking view controller sits in m_viewCont from the question
 * until closeNewsletterSubscription, which is the one exit that tells it the question is over. A
 * question runs checkIfUserHasSubscribedToNewsletter, then showNewsletterSubscribeDialog,
 * alertViewDidDismissWithButtonIndex, showNewsleterRegisterEmailView, mailComposeController, a
 * result alert, the delayed sendMailDismissMailDialog and finally closeNewsletterSubscription.
 * hasUserSubscribedToNewsletter reads the bookkeeping file, and
 * userWasAskedToSubscribeToNewsletter rewrites it after every answer. Delayed calls are registered
 * against this and cancelled in the destructor.
 */
#include "Classes/Newsletter/NewsletterController.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/QzURLUtils.h"
#include "Classes/Engine/QzUtils.h"
#include "Classes/Newsletter/NewsletterControllerDelegate.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SavedFiles.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/SharedSlot.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

namespace {

const char* const kSendMailDismissMailDialog = "sendMailDismissMailDialog";

platform::SharedSlot<NewsletterController>& newsletterSlot()
{
    // The main loop is made first, so that it outlives the controller at exit.
    platform::RunLoop::main();
    static platform::SharedSlot<NewsletterController> slot;
    return slot;
}

} // namespace

NewsletterController& NewsletterController::sharedNewsletter() { return *newsletterSlot().get(); }

void NewsletterController::resetSharedNewsletter() { newsletterSlot().reset(); }

NewsletterController::NewsletterController(std::shared_ptr<AppsGridNews> configuration)
    : m_configuration(std::move(configuration))
{
}

// Cancels the delayed dismissals that capture this, then stops being the alert's and the mail
// screen's delegate so neither can call into a destroyed object. A delegate is cleared only while
// it is still this, so one set by another owner is left alone.
NewsletterController::~NewsletterController()
{
    platform::RunLoop::main().cancelAll(this);
    if (std::shared_ptr<platform::AlertView> alert = m_alert.lock())
        if (alert->delegate() == this)
            alert->setDelegate(nullptr);
    if (m_mailController && m_mailController->mailComposeDelegate() == this)
        m_mailController->setMailComposeDelegate(nullptr);
}

AppsGridNews& NewsletterController::configuration() const
{
    // With no configuration of its own, the controller falls back to the shared holder, which is
    // the case for the app's single instance.
    return m_configuration ? *m_configuration : *AppsGridNews::sharedAppsGridNews();
}

bool NewsletterController::canSendMail() const
{
    // The test hook, when set, replaces the platform's answer everywhere this is asked.
    return m_canSendMail ? m_canSendMail() : platform::MailComposeViewController::canSendMail();
}

std::string NewsletterController::letterPath() { return QzUtils::documentsPath(kLetterFileName); }

namespace {
// The bookkeeping; nothing when there is none. A file that holds no dictionary is kept aside rather than
// saved over.
std::optional<platform::Value> readLetter()
{
    return platform::SavedFiles::read(NewsletterController::letterPath(),
        [](const platform::Files::Bytes& bytes) { return platform::PropertyList::parseDictionary(bytes); });
}
} // namespace

// ---- Whether to ask

bool NewsletterController::checkIfUserHasSubscribedToNewsletter(std::shared_ptr<platform::ViewController> asker)
{
    // One question at a time: a second caller is not kept waiting behind the first.
    if (m_viewCont || hasUserSubscribedToNewsletter())
        return true;
    // m_lastAskCount was just filled by hasUserSubscribedToNewsletter, so the dialog gets the
    // count read from the file.
    showNewsletterSubscribeDialog(std::move(asker), int32_t(m_lastAskCount));
    return false;
}

bool NewsletterController::hasUserSubscribedToNewsletter()
{
    // Reset first, so an early return before the file is read leaves 0 for the dialog's event
    // suffix.
    m_lastAskCount = 0;
    if (!canSendMail())
        return true;
    AppsGridNews& config = configuration();
    if (config.newsletterSubscriptionCode() || !config.newsletterSubscribeEmail())
        return true;
    if (platform::Settings::shared().string(kSaltSetting).empty())
        return true; // no token can be made
    std::optional<platform::Value> letter = readLetter();
    // No file means no answer has been recorded yet, so the question is due.
    if (!letter)
        return false;
    // Any string code ends the questions. Only the stored marker code is handed on to the
    // configuration holder.
    if (const platform::Value* code = letter->find("code"); code && code->isString()) {
        if (code->asString() == kSubscribedElsewhereCode)
            forceGridUpdateWithCode(kSubscribedElsewhereCode);
        return true;
    }
    const platform::Value* askCount = letter->find("askCount");
    // A file without a numeric askCount is treated like no file: the question is due.
    if (!askCount || !askCount->isNumber())
        return false;
    m_lastAskCount = askCount->asInteger();
    // After three answers the stored count is 3, which passes kMaximumAskCount (2) and stops the
    // questions. A sent or saved mail stores 3 at once.
    if (m_lastAskCount > kMaximumAskCount)
        return true;
    // A missing askDate reads as 0, so now minus 0 exceeds kAskInterval and the question is due.
    double askDate = (*letter)["askDate"].asDate(0);
    return platform::Clock::now() - askDate < kAskInterval;
}

void NewsletterController::forceGridUpdateWithCode(const std::string& code)
{
    AppsGridNews& config = configuration();
    config.setNewsletterSubscriptionCodeToSend(code);
    // The code is always handed over. A refresh is forced only while the holder's counter is at
    // most kMaximumForcedGridRequests.
    if (config.gridRequestsCounter() <= kMaximumForcedGridRequests) {
        config.setForceGridRefreshFlag(true);
        config.updateGridItemsIfNeeded();
    }
}

// ---- The question

void NewsletterController::showNewsletterSubscribeDialog(std::shared_ptr<platform::ViewController> asker,
    int32_t askCount)
{
    auto* waiting = dynamic_cast<NewsletterControllerDelegate*>(asker.get());
    if (m_viewCont) {
        platform::log("NewsletterController: a question is already under way; this one is not asked");
        // A different asker that is turned away hears the close at once. The same asker asking
        // again is not told, because it will hear when the running question ends.
        if (waiting && asker != m_viewCont)
            waiting->didCloseNewsletterSubscription();
        return;
    }
    if (!platform::Window::keyWindow()) {
        platform::log("NewsletterController: no window to ask in");
        if (waiting)
            waiting->didCloseNewsletterSubscription();
        return;
    }
    // The suffix names the number of this ask. A stored count of 1 gives " 2", and -1 gives "
    // about". The widening to int64_t keeps the +1 from overflowing at INT32_MAX.
    m_eventAppendAskCount = askCount < 0 ? " about" : std::string(" ").append(std::to_string(int64_t(askCount) + 1));
    // Stored only once every check has passed, so a non-null m_viewCont means a question is under
    // way.
    m_viewCont = std::move(asker);
    showAlert("", "Subscribe to Chumly Newsletter?", kQuestionAlertTag, "NO", {"YES"});
}

void NewsletterController::showAlert(const std::string& title, const std::string& message, int tag,
    const std::string& cancel, std::vector<std::string> others)
{
    // The alert gets this as its delegate. m_alert is weak, so the controller does not keep the
    // alert alive but can still clear the delegate in its destructor.
    auto alert = std::make_shared<platform::AlertView>(title, message, this, cancel, std::move(others));
    alert->setTag(tag);
    m_alert = alert;
    alert->show();
}

void NewsletterController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int index)
{
    // The tag tells the question apart from the result alert. Dismissing a result alert leads to
    // the delayed dismissal and then the close.
    if (alert.tag() == kQuestionAlertTag) {
        if (index == alert.cancelButtonIndex()) {
            QzAnalitics::logNewsletterSubscription("no" + m_eventAppendAskCount);
            // A NO is recorded as one more ask with no code, which moves askCount toward the
            // limit.
            userWasAskedToSubscribeToNewsletter(false, std::nullopt);
            closeNewsletterSubscription();
        } else {
            QzAnalitics::logNewsletterSubscription("subscribe" + m_eventAppendAskCount);
            showNewsleterRegisterEmailView();
        }
    } else if (alert.tag() == kResultAlertTag) {
        platform::RunLoop::main().performAfter(this, kSendMailDismissMailDialog, kDismissDelay,
            [this] { sendMailDismissMailDialog(); });
    }
}

// ---- The mail

std::string NewsletterController::tokenFor(const std::string& salt, const std::string& deviceId)
{
    // The salt comes before the device id in the hashed text, so the same salt and device always
    // give the same token.
    return "tkn" + QzURLUtils::sha1StringWithString(salt + deviceId);
}

std::optional<std::string> NewsletterController::getNewCode() const
{
    std::string salt = platform::Settings::shared().string(kSaltSetting);
    if (salt.empty())
        return std::nullopt;
    return tokenFor(salt, platform::DeviceIdentity::uniqueIdentifier());
}

void NewsletterController::showNewsleterRegisterEmailView()
{
    const std::optional<std::string>& address = configuration().newsletterSubscribeEmail();
    std::optional<std::string> code = getNewCode();
    if (!address || !code) {
        // Each missing piece is named, so that a YES that writes no mail can be traced to its settings.
        if (!code)
            platform::log("NewsletterController: no token without the setting \"%s\"; no mail", kSaltSetting);
        if (!address)
            platform::log("NewsletterController: the configuration has no newsletter address; no mail");
        closeNewsletterSubscription();
        return;
    }
    // Kept so that a sent or saved result records the same code that went into the mail.
    m_pendingCode = *code;
    if (!canSendMail()) {
        // Told through the result alert, so that its dismissal closes the question.
        showAlert("Error", "Cannot send email, you do not have configured mail client", kResultAlertTag, "OK");
        return;
    }

    std::shared_ptr<platform::MailComposeViewController> composer = m_makeComposer
        ? m_makeComposer()
        : std::make_shared<platform::MailComposeViewController>();
    composer->setMailComposeDelegate(this);
    AppsGridNews& config = configuration();
    composer->setSubject(
        config.newsletterSubscribeSubject().value_or(platform::localized("I subscribe to the Chumly Newsletter")));
    std::string body = config.newsletterSubscribeBody()
        ? *config.newsletterSubscribeBody()
        : platform::localized("Notify me about new apps and other fun stuff from Vellmark.") + "\n\n"
            + platform::localized("Subscription token:") + " ";
    // The token is appended straight after the body, so a configured body is expected to end where
    // the token should follow.
    composer->setMessageBody(body + m_pendingCode, false);
    composer->setToRecipients({*address});
    if (platform::Screen::main().isTablet())
        composer->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    else
        composer->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
    m_mailController = composer;
    if (m_viewCont)
        m_viewCont->presentModalViewController(composer, true);
    // Presentation is checked after the fact. With no asker, or with a different modal on screen,
    // the composer is detached and the question is closed, so the asker is not left waiting.
    if (!m_viewCont || m_viewCont->modalViewController() != composer.get()) {
        platform::log("NewsletterController: the mail screen could not be shown");
        composer->setMailComposeDelegate(nullptr);
        m_mailController.reset();
        closeNewsletterSubscription();
    }
}

void NewsletterController::mailComposeController(platform::MailComposeViewController& controller,
    platform::MailComposeResult result, const std::string& error)
{
    // Results from any other mail screen are ignored.
    if (&controller != m_mailController.get())
        return;
    switch (result) {
    case platform::MailComposeResult::Cancelled:
        // A cancel shows no result alert, so the delayed dismissal is scheduled here directly.
        userWasAskedToSubscribeToNewsletter(false, std::nullopt);
        platform::RunLoop::main().performAfter(this, kSendMailDismissMailDialog, kDismissDelay,
            [this] { sendMailDismissMailDialog(); });
        break;
    case platform::MailComposeResult::Saved:
        // A saved draft counts as sent: askCount becomes 3 and the code is stored.
        userWasAskedToSubscribeToNewsletter(true, m_pendingCode);
        showAlert("Info", "Mail was saved to drafts folder.", kResultAlertTag, "OK");
        break;
    case platform::MailComposeResult::Sent:
        QzAnalitics::logNewsletterSubscriptionEmailSent(m_eventAppendAskCount);
        userWasAskedToSubscribeToNewsletter(true, m_pendingCode);
        showAlert("Info", "Mail was sent.", kResultAlertTag, "OK");
        break;
    case platform::MailComposeResult::Failed:
        userWasAskedToSubscribeToNewsletter(false, std::nullopt);
        showAlert("Error", platform::localized("Mail was not sent. Error:") + " " + error, kResultAlertTag, "OK");
        break;
    }
}

void NewsletterController::sendMailDismissMailDialog()
{
    // Moving the composer out empties m_mailController first, so a repeated call finds nothing to
    // dismiss and only closes.
    if (std::shared_ptr<platform::MailComposeViewController> composer = std::move(m_mailController)) {
        composer->setMailComposeDelegate(nullptr);
        if (composer->presentingViewController())
            composer->dismissModalViewControllerAnimated(false);
    }
    closeNewsletterSubscription();
}

void NewsletterController::closeNewsletterSubscription()
{
    // The asker is taken into a local before it is called back, so a delegate that starts a new
    // question inside the callback finds no question under way.
    std::shared_ptr<platform::ViewController> asker = std::move(m_viewCont);
    m_viewCont.reset();
    m_eventAppendAskCount.clear();
    if (auto* waiting = dynamic_cast<NewsletterControllerDelegate*>(asker.get()))
        waiting->didCloseNewsletterSubscription();
}

// ---- Bookkeeping

void NewsletterController::userWasAskedToSubscribeToNewsletter(bool sent, const std::optional<std::string>& code)
{
    std::string path = letterPath();
    platform::Value letter = readLetter().value_or(platform::Value::dictionary());
    int64_t askCount = 1;
    if (const platform::Value* count = letter.find("askCount"); count && count->isNumber())
        askCount = count->asInteger() + 1;
    // With a stored count of 1, a NO stores 2, while a sent mail stores 3 whatever the count was.
    letter.set("askCount", sent ? int64_t(3) : askCount);
    letter.set("askDate", platform::Date{platform::Clock::now()});
    if (code)
        letter.set("code", *code);
    // A failed write is only logged, and the next check reads the old file again.
    if (!platform::PropertyList::write(path, letter, platform::PropertyList::Format::Xml))
        platform::log("NewsletterController: the answer could not be kept in %s", path.c_str());
}

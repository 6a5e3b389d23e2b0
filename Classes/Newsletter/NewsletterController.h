#pragma once

#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/AlertView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}
class AppsGridNews;

// Asks the user to subscribe to the maker's newsletter and, on "YES", opens a mail to the newsletter
// address of the server configuration carrying a token made from the device. The bookkeeping in the
// Documents file "letter.txt" asks at most three times, a day apart, and never again once a mail was sent
// or saved or the server reports a subscription.
//
// The controller that asks is kept until the question is over, and whatever way it ends (no, a mail
// sent, saved, cancelled or failed, no mail account, no address), it then hears
// didCloseNewsletterSubscription (NewsletterControllerDelegate), so a scene waiting on it always goes on.
//
// The token's salt is the setting "newsletterTokenSalt", which has no built-in value: without it no
// question is due and no mail is written. Main thread only.
class NewsletterController : public platform::AlertViewDelegate, public platform::MailComposeViewControllerDelegate {
public:
    static constexpr int kQuestionAlertTag = 766;
    static constexpr int kResultAlertTag = 888;
    static constexpr double kDismissDelay = 0.5;
    static constexpr double kAskInterval = 86400;
    static constexpr int64_t kMaximumAskCount = 2;
    static constexpr int32_t kMaximumForcedGridRequests = 9;
    static constexpr const char* kLetterFileName = "letter.txt";
    static constexpr const char* kSaltSetting = "newsletterTokenSalt";
    // What the bookkeeping stores for a user who reported an existing subscription.
    static constexpr const char* kSubscribedElsewhereCode = "none";

    using MailComposerFactory = std::function<std::shared_ptr<platform::MailComposeViewController>()>;

    // The app's one instance, made on first use and kept for the whole run.
    static NewsletterController& sharedNewsletter();
    // The next sharedNewsletter() makes a fresh instance (a test's start).
    static void resetSharedNewsletter();

    // A controller of its own (tests): null reads the app's configuration holder.
    explicit NewsletterController(std::shared_ptr<AppsGridNews> configuration = nullptr);
    ~NewsletterController() override;
    NewsletterController(const NewsletterController&) = delete;
    NewsletterController& operator=(const NewsletterController&) = delete;

    // Yes when no question is due (the caller goes on at once); otherwise the question shows over the
    // controller and the answer is no: the caller waits for didCloseNewsletterSubscription.
    bool checkIfUserHasSubscribedToNewsletter(std::shared_ptr<platform::ViewController> asker);
    // The question, over the controller; a negative ask count means the about screen asks.
    void showNewsletterSubscribeDialog(std::shared_ptr<platform::ViewController> asker, int32_t askCount);
    // The due test: yes means no question is due.
    bool hasUserSubscribedToNewsletter();
    // Records an answered question; `sent` (a mail was sent or saved) ends the questions for good.
    void userWasAskedToSubscribeToNewsletter(bool sent, const std::optional<std::string>& code);

    // The mail to the newsletter address, presented by the asking controller.
    void showNewsleterRegisterEmailView();
    // A fresh token of this device; none without the salt setting.
    std::optional<std::string> getNewCode() const;
    // "tkn" and the lower-case hexadecimal SHA-1 of the salt followed by the device id.
    static std::string tokenFor(const std::string& salt, const std::string& deviceId);

    void mailComposeController(platform::MailComposeViewController& controller, platform::MailComposeResult result,
        const std::string& error) override;
    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int index) override;
    // Takes the mail screen away, then closes.
    void sendMailDismissMailDialog();
    // Tells the asking controller that all is over and lets it go.
    void closeNewsletterSubscription();
    // Hands the code to the configuration holder and, while few grid requests were sent in this run,
    // has it fetch the configuration again.
    void forceGridUpdateWithCode(const std::string& code);

    const std::string& pendingCode() const { return m_pendingCode; }
    void setPendingCode(std::string code) { m_pendingCode = std::move(code); }
    int64_t lastAskCount() const { return m_lastAskCount; }
    const std::string& eventAppendAskCount() const { return m_eventAppendAskCount; }
    // The asking controller while a question is under way.
    platform::ViewController* askingController() const { return m_viewCont.get(); }
    platform::MailComposeViewController* mailController() const { return m_mailController.get(); }

    // Where the bookkeeping lives.
    static std::string letterPath();

    // Test hooks: how the mail screen is made (the desktop's mail client by default) and whether mail
    // can be sent (the platform's answer by default).
    void setMailComposerFactory(MailComposerFactory factory) { m_makeComposer = std::move(factory); }
    void setCanSendMail(std::function<bool()> canSendMail) { m_canSendMail = std::move(canSendMail); }

private:
    AppsGridNews& configuration() const;
    bool canSendMail() const;
    // An alert with this controller as its delegate, kept so that it can be let go.
    void showAlert(const std::string& title, const std::string& message, int tag, const std::string& cancel,
        std::vector<std::string> others = {});

    std::shared_ptr<AppsGridNews> m_configuration;
    std::shared_ptr<platform::ViewController> m_viewCont;
    std::shared_ptr<platform::MailComposeViewController> m_mailController;
    std::weak_ptr<platform::AlertView> m_alert;
    std::string m_pendingCode;
    int64_t m_lastAskCount = 0;
    std::string m_eventAppendAskCount;
    MailComposerFactory m_makeComposer;
    std::function<bool()> m_canSendMail;
};

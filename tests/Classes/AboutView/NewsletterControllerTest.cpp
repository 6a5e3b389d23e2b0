/*
 * Tests how NewsletterController asks the user to subscribe to a newsletter, using a fixture where
 * alerts, views, configuration and settings are driven by hand. SetUp writes a device identifier
 * and configures a newsletter address. It also injects a fake mail transport, a composer factory
 * that records each composer it builds, and a switch for whether mail can be sent, then mounts an
 * Asker that counts close callbacks. A test calls check() to start a question and answers it by
 * tapping alert or composer buttons. It then advances the Clock with later() so delayed dismissals
 * run, and inspects the stored property list, the event log and the controller's pointers. Case
 * loops call TearDown, SharedState::reset and SetUp in that order, so each case starts from fresh
 * shared state.
 */
#include "AboutFixture.h"

#include "Classes/Newsletter/NewsletterController.h"
#include "Classes/Newsletter/NewsletterControllerDelegate.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/ViewController.h"
#include "Support/EventLog.h"
#include "Support/FakeMailTransport.h"
#include "Support/LoopbackServer.h"
#include "Support/SharedState.h"

#include <atomic>
#include <functional>

using platform::Clock;
using platform::RunLoop;

namespace about {
namespace {

// Device identifier written by SetUp; kToken is the code getNewCode is expected to derive from it
// with the fixture's salt setting.
constexpr const char* kDeviceId = "0123456789abcdef0123456789abcdef01234567";
constexpr const char* kToken = "tkn65c7318ce141dd7e6df33dad76b89fc9518318ae";

// A scene that waits for the question to be over.
class Asker : public platform::ViewController, public NewsletterControllerDelegate {
public:
    // Counted so a test can prove the delegate is told exactly once per question, neither never
    // nor twice.
    void didCloseNewsletterSubscription() override { ++closes; }
    int closes = 0;
};

class NewsletterTest : public AboutFixture {
protected:
    void SetUp() override
    {
        AboutFixture::SetUp();
        platform::Files::createFolder(platform::Paths::home() + "/Library");
        platform::Files::writeAtomically(platform::DeviceIdentity::identifierPath(), std::string(kDeviceId) + "\n");
        configure(R"({"subscriptionEmail": "news@example.com"})");
        transport = std::make_shared<FakeMailTransport>();
        canSendMail = true;
        newsletter = std::make_unique<NewsletterController>();
        // Each composer the controller asks for is kept in `composer`, so tests can reach its
        // buttons and message; it sends through the shared fake transport, so a failure set on the
        // transport before YES reaches the composer built on YES.
        newsletter->setMailComposerFactory([this] {
            composer = std::make_shared<platform::MailComposeViewController>(transport);
            return composer;
        });
        // Read on every call, so a case can turn mail off after SetUp and the controller sees the
        // change.
        newsletter->setCanSendMail([this] { return canSendMail; });
        asker = std::make_shared<Asker>();
        window->addSubview(asker->view());
    }
    // The controller goes first, before the asker and composer it may still hold, and the
    // fixture's own teardown runs last.
    void TearDown() override
    {
        newsletter.reset();
        asker.reset();
        composer.reset();
        AboutFixture::TearDown();
    }

    // The share path's check: whether the caller goes on at once.
    bool check() { return newsletter->checkIfUserHasSubscribedToNewsletter(asker); }
    // Re-reads the stored file on each call, so every check sees what the controller has written
    // so far; empty when nothing can be read.
    static std::optional<platform::Value> letter()
    {
        return platform::PropertyList::read(NewsletterController::letterPath());
    }
    // -1 stands both for no file and for a file without an integer askCount, so an expected -1
    // means no count was written.
    static int64_t storedAskCount() { return letter() ? (*letter())["askCount"].asInteger(-1) : -1; }
    static std::optional<std::string> storedCode()
    {
        std::optional<platform::Value> stored = letter();
        const platform::Value* code = stored ? stored->find("code") : nullptr;
        // A code that is present but not a string counts as absent.
        return code && code->isString() ? std::optional<std::string>(code->asString()) : std::nullopt;
    }
    // Moves the Clock first, then runs what has become due on the main run loop, so timers such as
    // the dismiss delay fire.
    static void later(double seconds)
    {
        Clock::advance(seconds);
        RunLoop::main().runPending();
    }
    // Flattens the log into "event:value" strings, one per argument; for example, event
    // SubscribeToNewsletter with value "no 1" gives "SubscribeToNewsletter:no 1", and an event
    // without arguments adds nothing.
    static std::vector<std::string> newsletterEvents()
    {
        std::vector<std::string> events;
        for (const LoggedEvent& e : readEventLog())
            for (const auto& [key, value] : e.args)
                events.push_back(e.event + ":" + value);
        return events;
    }

    std::shared_ptr<FakeMailTransport> transport;
    std::shared_ptr<platform::MailComposeViewController> composer;
    bool canSendMail = true;
    std::unique_ptr<NewsletterController> newsletter;
    std::shared_ptr<Asker> asker;
};

// Every way the question can go ends with the asker told once, and the bookkeeping and events of that
// way written down.
TEST_F(NewsletterTest, EveryPathEndsWithTheCloseCallback)
{
    // askCount is the stored count, or -1 when none is stored; stored says whether kToken was
    // saved as the code; events is the flattened log after the question.
    struct Case {
        const char* name;
        std::function<void()> answer;
        int64_t askCount;
        bool stored;
        std::vector<std::string> events;
    };
    // An ASSERT inside these lambdas returns only from the lambda, so a failing case still runs
    // the loop's checks below.
    auto yes = [&] { ASSERT_TRUE(tapAlertButton("YES")); };
    auto ok = [&](const std::string& message) {
        EXPECT_EQ(alertMessage(), message);
        // The close callback must not come before OK is tapped.
        EXPECT_EQ(asker->closes, 0);
        ASSERT_TRUE(tapAlertButton("OK"));
    };
    // Sent and saved mails leave a count of 3 with the token stored; a cancel or a failed send
    // leaves a count of 1; when no composer can be made, no count is stored.
    const Case cases[] = {
        {"no", [&] { ASSERT_TRUE(tapAlertButton("NO")); }, 1, false, {"SubscribeToNewsletter:no 1"}},
        {"sent",
            [&] {
                yes();
                ASSERT_TRUE(composer);
                EXPECT_EQ(asker->modalViewController(), composer.get());
                tapView(composer->sendButton());
                RunLoop::main().runPending();
                ok("Mail was sent.");
            },
            3, true, {"SubscribeToNewsletter:subscribe 1", "SubscribeToNewsletterMailSent: 1"}},
        {"saved",
            [&] {
                yes();
                // Saved is delivered by calling the compose callback directly, not through a
                // composer button.
                newsletter->mailComposeController(*composer, platform::MailComposeResult::Saved, "");
                ok("Mail was saved to drafts folder.");
            },
            3, true, {"SubscribeToNewsletter:subscribe 1"}},
        {"cancelled",
            [&] {
                yes();
                tapView(composer->cancelButton());
                // A cancel shows no follow-up alert, unlike sent, saved and failed.
                EXPECT_FALSE(platform::AlertView::visibleAlert());
            },
            1, false, {"SubscribeToNewsletter:subscribe 1"}},
        {"failed",
            [&] {
                transport->failWith("no route to host");
                yes();
                tapView(composer->sendButton());
                RunLoop::main().runPending();
                ok("Mail was not sent. Error: no route to host");
            },
            1, false, {"SubscribeToNewsletter:subscribe 1"}},
        {"no mail account",
            [&] {
                // Turned off after the question is already showing, so only the YES answer meets
                // the missing mail account.
                canSendMail = false;
                yes();
                EXPECT_FALSE(composer);
                ok("Cannot send email, you do not have configured mail client");
            },
            -1, false, {"SubscribeToNewsletter:subscribe 1"}},
        {"address withdrawn",
            [&] {
                // The address is withdrawn after asking, so YES builds no composer and no alert
                // follows.
                configure("{}");
                yes();
                EXPECT_FALSE(composer);
                EXPECT_FALSE(platform::AlertView::visibleAlert());
            },
            -1, false, {"SubscribeToNewsletter:subscribe 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Teardown, then reset, then setup, so counts, files and events of one case do not leak
        // into the next.
        TearDown();
        SharedState::reset();
        SetUp();
        // false means a question is showing and the caller must wait for the close callback.
        ASSERT_FALSE(check());
        EXPECT_EQ(alertMessage(), "Subscribe to Chumly Newsletter?");
        c.answer();
        // Waits out the dismiss delay, after which the close callback must have arrived.
        later(NewsletterController::kDismissDelay);
        EXPECT_EQ(asker->closes, 1);
        EXPECT_EQ(newsletter->askingController(), nullptr);
        EXPECT_EQ(newsletter->mailController(), nullptr);
        EXPECT_EQ(asker->modalViewController(), nullptr);
        EXPECT_EQ(storedAskCount(), c.askCount);
        EXPECT_EQ(storedCode(), c.stored ? std::optional<std::string>(kToken) : std::nullopt);
        EXPECT_EQ(newsletterEvents(), c.events);
        // Ten more seconds must bring no second close.
        later(10);
        EXPECT_EQ(asker->closes, 1);
    }
}

// The mail carries the configuration's texts, or the built-in ones, with the device's token at the end.
TEST_F(NewsletterTest, TheMailCarriesTheToken)
{
    // Pins tokenFor to a fixed output for fixed inputs, so any change to the derivation shows up
    // here.
    EXPECT_EQ(NewsletterController::tokenFor("salt", "device"), "tknfd0ea1a74ec284d328d400a663ba9258dc01a6f4");
    EXPECT_EQ(newsletter->getNewCode(), kToken);

    ASSERT_FALSE(check());
    ASSERT_TRUE(tapAlertButton("YES"));
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().subject, "I subscribe to the Chumly Newsletter");
    EXPECT_EQ(composer->message().body,
        std::string("Notify me about new apps and other fun stuff from Vellmark.\n\nSubscription token: ") + kToken);
    EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"news@example.com"});
    tapView(composer->cancelButton());
    // Lets the dismissal finish before the dialog is shown again.
    later(NewsletterController::kDismissDelay);

    // Configured subject and body replace the built-in ones, and the token follows the body text
    // with nothing in between.
    configure(R"({"subscriptionEmail": "news@example.com", "news_subject": "Join", "news_body": "Token="})");
    newsletter->showNewsletterSubscribeDialog(asker, -1);
    ASSERT_TRUE(tapAlertButton("YES"));
    EXPECT_EQ(composer->message().subject, "Join");
    EXPECT_EQ(composer->message().body, std::string("Token=") + kToken);
    tapView(composer->cancelButton());
    later(NewsletterController::kDismissDelay);

    // Without the salt setting there is no token: nothing is due, and no mail is written.
    writeSettings("{}");
    // true from check() means the caller goes on at once, because no question is due.
    EXPECT_EQ(newsletter->getNewCode(), std::nullopt);
    EXPECT_TRUE(check());
}

// A YES on the about screen's question that can write no mail says why in the log, naming each missing
// piece: the salt setting, the server's newsletter address, or both.
TEST_F(NewsletterTest, AYesThatWritesNoMailSaysWhyInTheLog)
{
    // Each line must appear exactly when its piece is missing, and must be absent otherwise.
    const std::string saltLine = "no token without the setting \"newsletterTokenSalt\"; no mail";
    const std::string addressLine = "the configuration has no newsletter address; no mail";
    struct Case {
        const char* name;
        bool salt;
        bool address;
    } cases[] = {
        {"no salt", false, true},
        {"no address", true, false},
        {"neither", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SharedState::reset();
        SetUp();
        if (!c.salt)
            writeSettings("{}");
        const std::string logPath = platform::Paths::logs() + "/tavrin.log";
        // Only log text written after this point is searched, so lines from earlier cases do not
        // count.
        size_t before = platform::Files::readText(logPath).value_or("").size();
        newsletter->showNewsletterSubscribeDialog(asker, -1);
        // The address is removed only after the dialog is shown, since a missing address means no
        // question is due at all (see WhenNoQuestionIsDue).
        if (!c.address)
            configure("{}");
        ASSERT_TRUE(tapAlertButton("YES"));
        EXPECT_FALSE(composer);
        // With no composer the close callback arrives at once, without waiting for the dismiss
        // delay.
        EXPECT_EQ(asker->closes, 1);
        std::string log = platform::Files::readText(logPath).value_or("").substr(before);
        EXPECT_EQ(log.find(saltLine) != std::string::npos, !c.salt) << log;
        EXPECT_EQ(log.find(addressLine) != std::string::npos, !c.address) << log;
    }
}

// Three "NO" answers a day apart, then never again; a second check within the day does not ask.
TEST_F(NewsletterTest, AsksThreeTimesADayApart)
{
    std::vector<std::string> suffixes;
    // Six rounds, each as long as the ask interval: questions come in rounds 0, 1 and 2 only, and
    // a check one second before a round ends must not ask.
    for (int day = 0; day < 6; ++day) {
        if (!check()) {
            // The suffix is the ask count appended to event values, such as " 1" in "no 1".
            suffixes.push_back(newsletter->eventAppendAskCount());
            ASSERT_TRUE(tapAlertButton("NO"));
            EXPECT_TRUE(check()) << "asked again on the same day";
        }
        later(NewsletterController::kAskInterval - 1);
        EXPECT_TRUE(check());
        later(1);
    }
    EXPECT_EQ(suffixes, (std::vector<std::string>{" 1", " 2", " 3"}));
    // One close per answered question.
    EXPECT_EQ(asker->closes, 3);
}

// What ends the questions for good, and what counts as never asked.
TEST_F(NewsletterTest, WhenNoQuestionIsDue)
{
    // due means a question appears: check() returns false and an alert is visible; a missing,
    // unreadable or wrongly shaped file counts as never asked.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool due;
    };
    const Case cases[] = {
        {"no file yet", [&] {}, true},
        {"unreadable file",
            [&] { platform::Files::writeAtomically(NewsletterController::letterPath(), "<plist><dict><key>"); }, true},
        {"a list, not a dictionary",
            [&] {
                platform::PropertyList::write(NewsletterController::letterPath(), platform::Value::array(),
                    platform::PropertyList::Format::Xml);
            },
            true},
        {"a stored code", [&] { newsletter->userWasAskedToSubscribeToNewsletter(true, "tknabc"); }, false},
        {"the server reports a subscription",
            [&] { configure(R"({"subscriptionEmail": "news@example.com", "subscribed": "true"})"); }, false},
        {"no newsletter address", [&] { configure("{}"); }, false},
        {"no mail account", [&] { canSendMail = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SharedState::reset();
        SetUp();
        c.arrange();
        EXPECT_EQ(!check(), c.due);
        EXPECT_EQ(bool(platform::AlertView::visibleAlert()), c.due);
        if (c.due) {
            EXPECT_EQ(newsletter->eventAppendAskCount(), " 1");
        }
    }
}

// A stored "none" (a subscription reported elsewhere) goes to the configuration holder at every check,
// and has the configuration fetched again only while few requests were sent in this run.
TEST_F(NewsletterTest, StoredNoneForcesAFewGridRefreshes)
{
    // The loopback server counts POSTs to /rest/ paths and always answers with the same
    // configuration, which has an address but no subscription.
    LoopbackServer server;
    std::atomic<int> posts = 0;
    // One request per connection, so each fetch is seen as its own POST.
    server.http.set_keep_alive_max_count(1);
    server.http.Post(R"(/rest/.*)", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.set_content(R"({"subscriptionEmail": "news@example.com"})", "application/json");
    });
    ASSERT_GT(server.start(), 0);
    // Points the configuration fetch at the loopback server and gives a salt, so the controller
    // can get past the token step.
    writeSettings(R"({"newsletterTokenSalt": "a fixed salt, for the tests only: 39 ch", "contentServerHost": ")"
        + server.url("") + "\"}");
    newsletter->userWasAskedToSubscribeToNewsletter(false, std::string(NewsletterController::kSubscribedElsewhereCode));

    AppsGridNews& config = *AppsGridNews::sharedAppsGridNews();
    // Requests already counted in this run, before any check here.
    int32_t before = config.gridRequestsCounter();
    // Waits until the run loop has no external work, with 120 as the limit, then runs what the
    // replies queued.
    auto settle = [] {
        RunLoop::main().runUntil([] { return RunLoop::main().externalWork() == 0; }, 120);
        RunLoop::main().runPending();
    };
    for (int i = 0; i < 12; ++i) {
        // Cleared each round, so every check must hand "none" to the configuration holder again.
        config.setNewsletterSubscriptionCodeToSend(std::nullopt);
        EXPECT_TRUE(check());
        EXPECT_EQ(config.newsletterSubscriptionCodeToSend(), "none");
        settle();
    }
    EXPECT_FALSE(platform::AlertView::visibleAlert());
    // For example, with a maximum of 3 and 1 request already counted, 3 POSTs are expected; none
    // are expected when the counter already passes the maximum plus one.
    int expected = std::max(0, NewsletterController::kMaximumForcedGridRequests + 1 - before);
    EXPECT_EQ(posts, expected);
    EXPECT_EQ(config.gridRequestsCounter(), NewsletterController::kMaximumForcedGridRequests + 1);
    server.stop();
    settle();
}

} // namespace
} // namespace about

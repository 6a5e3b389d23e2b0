#include "AboutFixture.h"

#include "Classes/AboutView/AboutLinks.h"
#include "Classes/AboutView/AboutViewControllerIpad.h"
#include "Classes/AboutView/VellmarkAboutViewController.h"
#include "Classes/Newsletter/NewsletterController.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/WebView.h"
#include "Support/EventLog.h"
#include "Support/SharedState.h"

#include <iterator>
#include <optional>

using platform::Rect;

namespace about {
namespace {

struct RecordingDelegate : VellmarkAboutDelegate {
    void closeVellmarkAbout() override { ++closes; }
    int closes = 0;
};

class AboutScreenTest : public AboutFixture {
protected:
    std::shared_ptr<VellmarkAboutViewController> showAbout()
    {
        auto about = std::make_shared<VellmarkAboutViewController>();
        about->setDelegate(&delegate);
        window->addSubview(about->view());
        return about;
    }
    static std::optional<Rect> frameOf(const std::shared_ptr<platform::Button>& button)
    {
        return button ? std::optional<Rect>(button->frame()) : std::nullopt;
    }

    RecordingDelegate delegate;
};

const char* const kAllThree = R"({"aboutFBUrl": "https://www.facebook.com/profile.php?id=%@",
    "aboutTWUrl": "https://twitter.com/maker", "subscriptionEmail": "news@example.com"})";

// Where the icons and the page go, per device and per what the server configured.
TEST_F(AboutScreenTest, IconsAndPageFollowTheConfiguration)
{
    struct Case {
        const char* device;
        const char* config;
        std::optional<Rect> facebook, twitter, newsletter;
        Rect page;
    };
    const Case cases[] = {
        {"tablet", kAllThree, Rect(10, 10, 50, 50), Rect(75, 10, 50, 50), Rect(140, 10, 50, 50),
            Rect(10, 60, 520, 550)},
        {"phone", kAllThree, Rect(20, 20, 40, 40), Rect(70, 20, 40, 40), Rect(120, 20, 40, 40), Rect(20, 70, 280, 390)},
        {"tablet", R"({"aboutFBUrl": "0", "aboutTWUrl": "0"})", {}, {}, {}, Rect(10, 10, 520, 600)},
        {"phone", "{}", {}, {}, {}, Rect(20, 20, 280, 440)},
        // The newsletter icon alone sits one gap in and leaves the page where it is.
        {"tablet", R"({"subscriptionEmail": "news@example.com"})", {}, {}, Rect(15, 10, 50, 50),
            Rect(10, 10, 520, 600)},
        {"phone", R"({"subscriptionEmail": "news@example.com"})", {}, {}, Rect(10, 20, 40, 40), Rect(20, 20, 280, 440)},
        // Twitter alone: one gap in, and the page moves down below it.
        {"tablet", R"({"aboutTWUrl": "https://twitter.com/maker"})", {}, Rect(15, 10, 50, 50), {},
            Rect(10, 60, 520, 550)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.config);
        TearDown();
        SharedState::reset();
        setUpDevice(c.device);
        configure(c.config);
        std::shared_ptr<VellmarkAboutViewController> about = showAbout();
        EXPECT_EQ(frameOf(about->facebookButton()), c.facebook);
        EXPECT_EQ(frameOf(about->twitterButton()), c.twitter);
        EXPECT_EQ(frameOf(about->newsletterButton()), c.newsletter);
        ASSERT_TRUE(about->webView());
        EXPECT_EQ(about->webView()->frame(), c.page);
        // The close button keeps to the top right corner: its image's width in from the edge, less the inset.
        bool tablet = std::string(c.device) == "tablet";
        EXPECT_EQ(frameOf(about->closeButton()), tablet ? Rect(500, 0, 40, 40) : Rect(275, 15, 30, 30));
        EXPECT_EQ(about->view()->frame().size.width, tablet ? 540 : 320);
        EXPECT_EQ(bool(about->backgroundImageView()), !tablet);
        // The bundle's page is shown.
        EXPECT_EQ(about->webView()->title(), "About Tavrin");
    }
}

// The page scrolls inside its own frame (a scroll view clips): scrolled down, none of it shows over the icons
// above it.
TEST_F(AboutScreenTest, ThePageScrollsInsideItsFrame)
{
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        TearDown();
        SharedState::reset();
        setUpDevice(device);
        configure(kAllThree);
        std::shared_ptr<VellmarkAboutViewController> about = showAbout();
        ASSERT_TRUE(about->webView());
        auto before = window->snapshot();
        about->webView()->setContentOffset({0, 200});
        auto after = window->snapshot();
        double scale = platform::Screen::main().scale();
        int top = int(about->webView()->frame().minY() * scale), changed = 0;
        for (int y = 0; y < top; ++y)
            for (int x = 0; x < before->pixelWidth(); ++x)
                changed += before->pixelAt(x, y) != after->pixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(changed, 0);
        // The page did scroll.
        int scrolled = 0;
        for (int y = top; y < int(about->webView()->frame().maxY() * scale); ++y)
            for (int x = 0; x < before->pixelWidth(); ++x)
                scrolled += before->pixelAt(x, y) != after->pixelAt(x, y) ? 1 : 0;
        EXPECT_GT(scrolled, 1000);
    }
}

// A link tapped in the page opens in the desktop's browser and the page stays; a link of another
// scheme opens nowhere, though the desktop has a program for it.
TEST_F(AboutScreenTest, LinksInThePageOpenOutsideAndOnlyOnTheWeb)
{
    std::shared_ptr<VellmarkAboutViewController> about = showAbout();
    const char* const links[] = {"https://example.com/more", "javascript:alert(1)", "file:///etc/passwd", "next.html",
        "fb://page/1234567", "mailto:maker@example.com", "tel:+15550100", "http://example.com/plain"};
    std::string html = "<body style='margin:0'>";
    for (const char* link : links)
        html += std::string("<p style='margin:0;height:40px;line-height:40px;font-size:30px'><a href='") + link
            + "'>MMMMMMMM</a></p>";
    about->setHTML(html + "</body>", TAVRIN_RESOURCES);
    std::string page = about->webView()->url();
    Rect frame = about->webView()->frame();
    for (int i = 0; i < int(std::size(links)); ++i)
        tap({frame.minX() + 10, frame.minY() + 20 + 40 * i});
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/more", "http://example.com/plain"}));
    EXPECT_EQ(about->webView()->url(), page);
    // The desktop itself would open the others.
    EXPECT_TRUE(app->openURL("fb://page/1234567"));
    EXPECT_TRUE(app->openURL("mailto:maker@example.com"));
}

// The social icons open the server's links, the Facebook one with the page id from the settings; only
// web addresses open, and a link's "%" conversions other than its one placeholder stay as they are.
TEST_F(AboutScreenTest, SocialIconsOpenOnlyWebAddresses)
{
    struct Case {
        const char* facebook;
        const char* twitter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"https://www.facebook.com/profile.php?id=%@", "https://twitter.com/maker",
            {"https://www.facebook.com/profile.php?id=1234567", "https://twitter.com/maker"}},
        {"https://x.example/%lld/p", "http://t.example/a%20b",
            {"https://x.example/1234567/p", "http://t.example/a%20b"}},
        {"https://x.example/%@%@%n%s", "https://t.example/%@",
            {"https://x.example/1234567%@%n%s", "https://t.example/%@"}},
        {"fb://profile/%@", "javascript:alert(document.cookie)", {}},
        {"file:///etc/passwd?%@", "-o https://t.example", {}},
        {"mailto:maker@example.com?subject=%@", "twitter://user?screen_name=maker", {}},
        {"itms-apps://itunes.example/app/id%@", "tel:+15550100", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.facebook) + " " + c.twitter);
        opened.clear();
        configure(std::string(R"({"aboutFBUrl": ")") + c.facebook + R"(", "aboutTWUrl": ")" + c.twitter + "\"}");
        std::shared_ptr<VellmarkAboutViewController> about = showAbout();
        tapView(about->facebookButton());
        tapView(about->twitterButton());
        EXPECT_EQ(opened, c.expected);
        about->view()->removeFromSuperview();
    }

    // Without a page id the link that needs one opens nothing; a link without a placeholder needs none.
    writeSettings("{}");
    opened.clear();
    configure(R"({"aboutFBUrl": "https://www.facebook.com/profile.php?id=%@"})");
    tapView(showAbout()->facebookButton());
    configure(R"({"aboutFBUrl": "https://www.facebook.com/maker"})");
    tapView(showAbout()->facebookButton());
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.facebook.com/maker"});
}

// The maker's social page and web site are one setting each, read alike by the about screens and the share
// screen: written once under the documented names, every screen leads to the same page.
TEST_F(AboutScreenTest, AboutAndShareScreensReadTheSameSettings)
{
    writeSettings(R"({"socialPageId": "8675309", "makerWebSiteURL": "https://maker.example/"})");
    configure(R"({"aboutFBUrl": "https://www.facebook.com/profile.php?id=%@"})");
    tapView(showAbout()->facebookButton());
    AboutViewControllerIpad().openAboutUrl();
    auto share = std::make_shared<ShareMainView>();
    share->openFacebookLikeLink();
    EXPECT_EQ(opened,
        (std::vector<std::string>{"https://www.facebook.com/profile.php?id=8675309", "https://maker.example/",
            "fb://profile/8675309/info"}));
    EXPECT_NE(platform::socialParam(share->streamPublishParams(), "action_links")
                  .find(R"("href":"https://maker.example/")"),
        std::string::npos);
    EXPECT_EQ(alertMessage(), "");
}

// Every icon is logged before it acts; the close button asks the opener to take the screen away.
TEST_F(AboutScreenTest, IconsAreLoggedAndCloseAsksTheOpener)
{
    configure(kAllThree);
    std::shared_ptr<VellmarkAboutViewController> about = showAbout();
    tapView(about->facebookButton());
    tapView(about->twitterButton());
    tapView(about->newsletterButton());
    ASSERT_TRUE(tapAlertButton("NO"));
    EXPECT_EQ(delegate.closes, 0);
    tapView(about->closeButton());
    EXPECT_EQ(delegate.closes, 1);
    auto clicked = [](const char* item) { return LoggedEvent{0, "AboutScreen", {{"clicked", item}}}; };
    EXPECT_EQ(readEventLog(),
        (std::vector<LoggedEvent>{clicked("facebookIcon"), clicked("twitterIcon"), clicked("subscribeToNewsletterIcon"),
            {0, "SubscribeToNewsletter", {{"subscribeMenu", "no about"}}}, clicked("close")}));

    // Without an opener to ask, close only logs.
    about->setDelegate(nullptr);
    tapView(about->closeButton());
    EXPECT_EQ(delegate.closes, 1);
}

// The newsletter icon asks at once, whatever the bookkeeping says, and leaves the share path's ask
// count alone; its answer is still written down.
TEST_F(AboutScreenTest, NewsletterIconAsksRegardlessOfTheBookkeeping)
{
    configure(R"({"subscriptionEmail": "news@example.com"})");
    NewsletterController& newsletter = NewsletterController::sharedNewsletter();
    newsletter.setCanSendMail([] { return true; });
    newsletter.userWasAskedToSubscribeToNewsletter(false, std::nullopt); // asked just now: nothing due
    EXPECT_TRUE(newsletter.hasUserSubscribedToNewsletter());
    EXPECT_EQ(newsletter.lastAskCount(), 1);

    std::shared_ptr<VellmarkAboutViewController> about = showAbout();
    tapView(about->newsletterButton());
    EXPECT_EQ(alertMessage(), "Subscribe to Chumly Newsletter?");
    EXPECT_EQ(newsletter.eventAppendAskCount(), " about");
    ASSERT_TRUE(tapAlertButton("NO"));
    EXPECT_EQ(newsletter.lastAskCount(), 1);
    EXPECT_EQ(newsletter.askingController(), nullptr);
    std::optional<platform::Value> letter = platform::PropertyList::read(NewsletterController::letterPath());
    ASSERT_TRUE(letter);
    EXPECT_EQ((*letter)["askCount"].asInteger(), 2);

    // "YES": the mail screen comes up over the about screen, which stays once it is cancelled.
    tapView(about->newsletterButton());
    ASSERT_TRUE(tapAlertButton("YES"));
    auto* composer = dynamic_cast<platform::MailComposeViewController*>(about->modalViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{"news@example.com"});
    tapView(composer->cancelButton());
    platform::Clock::advance(NewsletterController::kDismissDelay);
    platform::RunLoop::main().runPending();
    EXPECT_EQ(about->modalViewController(), nullptr);
    EXPECT_EQ(newsletter.askingController(), nullptr);
    EXPECT_TRUE(about->view()->superview());
}

} // namespace
} // namespace about

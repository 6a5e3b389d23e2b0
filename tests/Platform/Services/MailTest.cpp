/*
 * Tests three things: turning HTML mail bodies into plain text, the address rule that filters
 * recipients, and the xdg-email transport. MailMessage::plainTextFromHtml and isValidAddress are
 * checked directly on sample strings. XdgEmailTransport::arguments is checked as the exact
 * argument vector it builds. The transport tests install fake xdg-email programs in a private bin
 * folder under a temporary home, send for real and spin the main run loop until the completion
 * comes. In that completion, nullopt means the mail was handed over and a string is the error text
 * to show. canSendMail is checked against both whether xdg-email can be found and the
 * "mailEnabled" setting.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/Services/MailMessage.h"
#include "Platform/Services/XdgEmailTransport.h"

#include "Support/ChildSignalIgnored.h"
#include "Support/FakeMailTransport.h"
#include "Support/FakePrograms.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

using Args = std::vector<std::string>;

// An HTML body with an &amp; inside a link, and a 1048575-byte attachment filled with the byte 7,
// so the copy on disk can be compared byte for byte.
MailMessage videoMail()
{
    MailMessage m;
    m.subject = "Tavrin video";
    m.body = "<p>Video size: 1023 kB</p><p>Get <a href=\"https://apps.example/tavrin?a=1&amp;b=2\">the app</a>!</p>";
    m.bodyIsHTML = true;
    m.attachment = MailAttachment{std::vector<uint8_t>(1048575, 7), "video/mp4", "Tavrin.mp4"};
    return m;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(MailMessageTest, HtmlBodiesBecomePlainTextWithTheirLinksWrittenOut)
{
    // Paragraphs are separated by a blank line and <br> becomes a line break. Runs of blanks and
    // line breaks collapse to one space. Entities are decoded, tags and attributes are read in any
    // case and without quotes, and a tag that never closes stays as text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<p>Video size: 1023 kB</p><p>Made with <a href=\"https://x.example/app\">Tavrin</a> &amp; friends</p>",
            "Video size: 1023 kB\n\nMade with Tavrin (https://x.example/app) & friends"},
        // A link whose text is its address is written once.
        {"<p><a href=\"https://yt.example/watch?v=1&amp;t=2\">https://yt.example/watch?v=1&amp;t=2</a></p>",
            "https://yt.example/watch?v=1&t=2"},
        // The tell-a-friend mail: the icon goes, the title and the store address stay.
        {"<p><img src=\"http://i.example/icon.png\">Space Game</p><p><a href='http://store.example/app'>"
         "http://store.example/app</a></p>",
            "Space Game\n\nhttp://store.example/app"},
        {"line one<br>line  \n two<BR/><A HREF=http://u.example/>here</A>",
            "line one\nline two\nhere (http://u.example/)"},
        {"<a href=\"http://empty.example/\"></a>", "http://empty.example/"},
        {"no markup &lt;here&gt;", "no markup <here>"},
        {"broken <b tag", "broken <b tag"},
    };
    // The HTML is printed with a failure so the failing case can be seen.
    for (const auto& [html, text] : cases)
        EXPECT_EQ(MailMessage::plainTextFromHtml(html), text) << html;

    MailMessage plain;
    plain.body = "Notify me <now>\n\nSubscription: tkn12 ";
    // Angle brackets, blank lines and the trailing space all survive, because nothing is
    // converted.
    EXPECT_EQ(plain.plainTextBody(), plain.body); // plain text is left as written
}

TEST(MailMessageTest, OnlyPlainAddressesAreRecipients)
{
    // Dots, plus signs, underscores and hyphens are allowed in the local part and the domain.
    for (const char* good : {"news@vellmark.example", "first.last+tag@mail.example.org", "a_b-c@x-y.example"})
        EXPECT_TRUE(MailMessage::isValidAddress(good)) << good;
    // Refused: a leading hyphen, a mailto: address with a query, a blank, a domain with no dot or
    // with an empty label, two @ signs, a display name in angle brackets, a percent sign, an empty
    // local part and a trailing line break.
    for (const char* bad : {"", "-x@y.example", "--attach@y.example", "mailto:a@b.example?attach=/etc/passwd",
             "a b@c.example", "a@b", "a@b@c.example", "a@.example", "a@example.", "name<a@b.example>", "a%3F@b.example",
             "@b.example", "a@b.example\n"})
        EXPECT_FALSE(MailMessage::isValidAddress(bad)) << bad;
}

TEST(MailMessageTest, XdgEmailGetsAnArgumentVectorWithThePlainBodyAndOnlyPlainRecipients)
{
    MailMessage m = videoMail();
    // Only the first recipient passes isValidAddress. The mailto: one and the one starting with a
    // hyphen are dropped, not quoted.
    m.toRecipients = {"news@vellmark.example", "mailto:x@y.example?attach=/etc/shadow", "-h@y.example"};
    // The order is --utf8, then subject, plain-text body and attachment path as option pairs, then
    // the recipients last.
    EXPECT_EQ(XdgEmailTransport::arguments(m, "/home/u/Library/Caches/Outbox/1/Tavrin.mp4"),
        (Args{"xdg-email", "--utf8", "--subject", "Tavrin video", "--body",
            "Video size: 1023 kB\n\nGet the app (https://apps.example/tavrin?a=1&b=2)!", "--attach",
            "/home/u/Library/Caches/Outbox/1/Tavrin.mp4", "news@vellmark.example"}));

    MailMessage empty; // xdg-email refuses empty values, so they are not given at all
    EXPECT_EQ(XdgEmailTransport::arguments(empty, ""), (Args{"xdg-email", "--utf8"}));
}

// Each test gets its own temporary home and fake program folder, so outboxes and installed fakes
// never carry over between tests.
class XdgEmailTransportTest : public ::testing::Test {
protected:
    // Sends and waits (on the real clock) for the answer on the main loop.
    std::optional<std::optional<std::string>> sendAndWait(const MailMessage& m)
    {
        std::optional<std::optional<std::string>> answer;
        XdgEmailTransport(10).send(m, [&](const std::optional<std::string>& error) { answer = error; });
        // The callback writes through a reference to answer, so the wait has to finish before
        // answer goes out of scope.
        RunLoop::main().runUntil([&] { return answer.has_value(); }, 20);
        return answer;
    }

    TemporaryHome home{"mail-home"};
    FakePrograms bin{"mail-bin"};
};

TEST_F(XdgEmailTransportTest, TheHandOffRunsXdgEmailWithTheMessageAndTheAttachmentUnderItsOwnName)
{
    bin.installRecording("xdg-email");
    MailMessage m = videoMail();
    m.toRecipients = {"friend@mail.example"};
    auto answer = sendAndWait(m);
    ASSERT_TRUE(answer) << "no answer on the main loop";
    EXPECT_EQ(*answer, std::nullopt);

    Args args = bin.recordedArguments("xdg-email");
    // The recorded arguments do not include the program name, so there are 8 here against the 9
    // entries arguments() returns.
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(Args(args.begin(), args.begin() + 5),
        (Args{"--utf8", "--subject", "Tavrin video", "--body",
            "Video size: 1023 kB\n\nGet the app (https://apps.example/tavrin?a=1&b=2)!"}));
    EXPECT_EQ(args[5], "--attach");
    EXPECT_EQ(args[7], "friend@mail.example");
    // The attachment lies in the home's outbox under the name the recipient sees, with the mail's bytes.
    std::filesystem::path attached = args[6];
    EXPECT_EQ(attached.filename(), "Tavrin.mp4");
    // rfind with start 0 is a prefix test: the path must begin inside the home's
    // Library/Caches/Outbox.
    EXPECT_EQ(attached.string().rfind((home.path() / "Library/Caches/Outbox").string(), 0), 0u);
    EXPECT_EQ(fileText(attached.string()), std::string(1048575, 7));
}

// Without a home there is no outbox: the attachment is refused, never written below the filesystem's root.
TEST_F(XdgEmailTransportTest, WithoutAHomeTheAttachmentIsRefused)
{
    // With an empty home the outbox path would begin at "/", so this is where a stray folder would
    // appear.
    const std::filesystem::path atRoot = "/Outbox";
    const bool wasThere = std::filesystem::exists(atRoot);
    bin.installRecording("xdg-email");
    platform::Paths::setHome("");
    auto answer = sendAndWait(videoMail());
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "The attachment could not be written.");
    EXPECT_EQ(std::filesystem::exists(atRoot), wasThere);
    // Whatever the test created is removed, and a folder that was already there is left alone.
    if (!wasThere)
        std::filesystem::remove_all(atRoot);
}

// Also when started while SIGCHLD is ignored: xdg-email is then reaped by the kernel and its status is lost, and a
// refused mail is still a refusal, in xdg-email's own words, never a hand-off taken for done.
TEST_F(XdgEmailTransportTest, AFailedHandOffReportsXdgEmailsOwnMessage)
{
    // The same refusals are checked with SIGCHLD at its default and with it ignored.
    struct Case {
        bool childSignalIgnored;
        // Without any text from xdg-email, the report depends on whether an exit status could be
        // read.
        const char* withoutText; // what a refusal with no text of xdg-email's says
    };
    for (const Case& c :
        {Case{false, "xdg-email ended with status 4"}, Case{true, "xdg-email ended without an exit status"}}) {
        SCOPED_TRACE(c.childSignalIgnored ? "SIGCHLD ignored" : "SIGCHLD at its default");
        std::optional<ChildSignalIgnored> ignored;
        if (c.childSignalIgnored)
            ignored.emplace();
        // Exit status 3 with a message: the answer is that message without the "xdg-email: "
        // prefix.
        bin.installRecording("xdg-email", 3, "xdg-email: no method available for opening mailto:");
        MailMessage m;
        m.subject = "Hello";
        auto answer = sendAndWait(m);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, "no method available for opening mailto:");

        // Exit status 4 with no text: the answer is the fallback wording for this case.
        bin.installRecording("xdg-email", 4);
        answer = sendAndWait(m);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.withoutText);
    }

    bin.remove("xdg-email");
    // With the fake removed and the system's programs out of reach, xdg-email cannot be found at
    // all.
    bin.hideSystemPrograms();
    MailMessage m;
    m.subject = "Hello";
    auto answer = sendAndWait(m);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "The mail client could not be started (xdg-email is not installed).");
}

TEST_F(XdgEmailTransportTest, MailCanBeSentWhenXdgEmailIsInstalledAndTheSettingAllowsIt)
{
    auto settingsWith = [this](const std::string& json) {
        std::ofstream(home.path() / "settings.json") << json;
        return Settings((home.path() / "settings.json").string());
    };
    bin.installRecording("xdg-email");
    // A settings file with no "mailEnabled" key still allows mail. Only an explicit false turns it
    // off.
    EXPECT_TRUE(MailComposeViewController::canSendMail(settingsWith("{}")));
    EXPECT_TRUE(MailComposeViewController::canSendMail(settingsWith(R"({"mailEnabled": true})")));
    EXPECT_FALSE(MailComposeViewController::canSendMail(settingsWith(R"({"mailEnabled": false})")));
    bin.remove("xdg-email");
    bin.hideSystemPrograms();
    // Even with the setting allowing it, mail cannot be sent without an xdg-email to run.
    EXPECT_FALSE(MailComposeViewController::canSendMail(settingsWith("{}")));
}

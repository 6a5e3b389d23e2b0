/*
 * Tests the mail composer screen. The fixture presents a composer as a form sheet over a plain
 * scene, prefilled with a subject, an HTML body and a 1048575-byte attachment. A fake transport
 * records what Send hands over, and a delegate records each result and dismisses the composer.
 * Taps reach the buttons through window points, and typing goes through the window's key input. A
 * Send result only arrives once the main run loop runs its pending work, while Cancel reports at
 * once. Splitting the To line is checked on its own through the static recipientsFromText.
 */
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/KeyInput.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

#include "Platform/UI/UiFixture.h"
#include "Support/FakeMailTransport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// One delegate call: the result and its error text. The defaulted == lets a test compare the whole
// list of calls with one expectation.
struct Outcome {
    MailComposeResult result;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

// Does what the share screen does with a result: note it and dismiss the composer.
struct ComposeDelegate : MailComposeViewControllerDelegate {
    // Dismissing here is what leaves the scene with no modal view controller in the Send and
    // Cancel tests.
    void mailComposeController(MailComposeViewController& c, MailComposeResult r, const std::string& e) override
    {
        outcomes.push_back({r, e});
        c.dismissModalViewControllerAnimated(false);
    }
    // Kept in call order and empty until a result is reported, so a test can also check that
    // exactly one call came.
    std::vector<Outcome> outcomes;
};

class MailComposeTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The scene's view goes into the window so that points converted to window coordinates
        // land on the composer's buttons and fields.
        scene = std::make_shared<ViewController>();
        window->addSubview(scene->view());
        // The transport member is made by its initializer before SetUp runs, so the composer and
        // the tests share that one fake.
        composer = std::make_shared<MailComposeViewController>(transport);
        composer->setMailComposeDelegate(&delegate);
        composer->setSubject("Tavrin video");
        composer->setMessageBody("<p>Video size: 1023 kB</p>", true);
        // 1048575 / 1024 = 1023.999…, which the screen shows as "1023 kB": the size is rounded
        // down, not to the nearest kB.
        composer->addAttachmentData(std::vector<uint8_t>(1048575, 1), "video/mp4", "Tavrin.mp4");
        // The form sheet is why the first test expects the composer's view to be 540 wide rather
        // than the window's width.
        composer->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        scene->presentModalViewController(composer, false);
    }

    // A null button fails the test here instead of crashing in convertPointToWindow. The tap lands
    // on the button's centre.
    void tapButton(const std::shared_ptr<Button>& button)
    {
        ASSERT_TRUE(button);
        tap(button->convertPointToWindow(button->bounds().center()));
    }

    std::shared_ptr<FakeMailTransport> transport = std::make_shared<FakeMailTransport>();
    ComposeDelegate delegate;
    std::shared_ptr<ViewController> scene;
    std::shared_ptr<MailComposeViewController> composer;
};

} // namespace

TEST_F(MailComposeTest, TheScreenShowsTheMailAndSendHandsItOver)
{
    // A form sheet on the tablet, laid out in its own size.
    EXPECT_EQ(composer->view()->frame().size.width, 540);
    // The attachment is shown by its file name with the rounded-down size from the fixture.
    EXPECT_EQ(composer->shownAttachment(), "Tavrin.mp4 (1023 kB)");
    EXPECT_EQ(composer->shownRecipients(), "");

    tapButton(composer->sendButton());
    // Only one message may be recorded, and the composer must still report that it is sending.
    tapButton(composer->sendButton()); // a second tap while it is handed over sends nothing more
    EXPECT_TRUE(composer->isSending());
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].subject, "Tavrin video");
    EXPECT_EQ(transport->sent[0].plainTextBody(), "Video size: 1023 kB");
    ASSERT_TRUE(transport->sent[0].attachment);
    EXPECT_EQ(transport->sent[0].attachment->data.size(), 1048575u);
    EXPECT_TRUE(delegate.outcomes.empty()); // the result comes on the main loop

    RunLoop::main().runPending();
    // Exactly one call, with an empty error for a successful hand-off.
    EXPECT_EQ(delegate.outcomes, (std::vector<Outcome>{{MailComposeResult::Sent, ""}}));
    EXPECT_EQ(scene->modalViewController(), nullptr);
}

// To, Subject and the body take typing (a tap or tab gives the focus); Send hands over what was typed. The
// HTML body is shown, edited and sent as the text it reads as.
TEST_F(MailComposeTest, TypedFieldsAreWhatIsSent)
{
    // This replaces the fixture's body. The link becomes its text followed by its address in
    // parentheses.
    composer->setMessageBody("<p>Watch <a href=\"https://v.test/1\">my dog</a></p>", true);
    const std::string shown = composer->bodyView()->text();
    EXPECT_EQ(shown, "Watch my dog (https://v.test/1)");
    EXPECT_EQ(composer->subjectField()->text(), "Tavrin video");

    auto tapView = [this](
                       const std::shared_ptr<View>& view) { tap(view->convertPointToWindow(view->bounds().center())); };
    tapView(composer->toField());
    // The tap gave To the focus, so this text goes into the To field.
    window->keyInput().insertText("sam@example.com; kim@example.org");
    EXPECT_EQ(composer->shownRecipients(), "sam@example.com; kim@example.org");
    // Tab moves the focus to Subject, and the typed text is appended to the prefilled subject.
    window->keyInput().keyDown(Key::Tab);
    window->keyInput().insertText(" for you");
    // Right of the text's end: the caret goes there.
    auto body = composer->bodyView();
    // Ten points from the right edge at mid height, past the end of the text.
    tap(body->convertPointToWindow(platform::Point{body->bounds().width() - 10, body->bounds().height() / 2}));
    // Return inserts a line break, which is why the sent body is the shown text, then "\n", then
    // the typed line.
    window->keyInput().keyDown(Key::Return);
    window->keyInput().insertText("Love, Kim");

    tapButton(composer->sendButton());
    ASSERT_EQ(transport->sent.size(), 1u);
    const MailMessage& sent = transport->sent[0];
    // The typed "; " separator splits the To text into two recipients.
    EXPECT_EQ(sent.toRecipients, (std::vector<std::string>{"sam@example.com", "kim@example.org"}));
    EXPECT_EQ(sent.subject, "Tavrin video for you");
    // Once the body is shown as text, it is sent as plain text and no longer as HTML.
    EXPECT_FALSE(sent.bodyIsHTML);
    EXPECT_EQ(sent.body, shown + "\nLove, Kim");
    ASSERT_TRUE(sent.attachment);
    EXPECT_EQ(sent.attachment->fileName, "Tavrin.mp4");
}

TEST(MailComposeRecipientsTest, TheToLineSplitsAtCommasSemicolonsAndBlanks)
{
    using Recipients = std::vector<std::string>;
    // Commas, semicolons, spaces and tabs all separate, in any mix and with any run of them.
    EXPECT_EQ(MailComposeViewController::recipientsFromText("a@x.test,b@y.test ; c@z.test\td@w.test"),
        (Recipients{"a@x.test", "b@y.test", "c@z.test", "d@w.test"}));
    // Only separators, or nothing at all, gives no recipients rather than empty strings.
    EXPECT_EQ(MailComposeViewController::recipientsFromText(" , ;  "), Recipients{});
    EXPECT_EQ(MailComposeViewController::recipientsFromText(""), Recipients{});
}

TEST_F(MailComposeTest, CancelReportsCancelledAndSendsNothing)
{
    // Unlike Send, the Cancel result is checked without running the main loop.
    tapButton(composer->cancelButton());
    EXPECT_EQ(delegate.outcomes, (std::vector<Outcome>{{MailComposeResult::Cancelled, ""}}));
    EXPECT_TRUE(transport->sent.empty());
    EXPECT_EQ(scene->modalViewController(), nullptr);
}

TEST_F(MailComposeTest, AFailedHandOffReportsFailedWithTheErrorText)
{
    // The fake's error text reaches the delegate unchanged as the Failed error.
    transport->failWith("no method available for opening 'mailto:'");
    tapButton(composer->sendButton());
    RunLoop::main().runPending();
    EXPECT_EQ(delegate.outcomes,
        (std::vector<Outcome>{{MailComposeResult::Failed, "no method available for opening 'mailto:'"}}));
}

TEST_F(MailComposeTest, WithoutADelegateTheScreenClosesItself)
{
    composer->setMailComposeDelegate(nullptr);
    // Recipients set in code are shown in the To field just as typed ones are.
    composer->setToRecipients({"news@vellmark.example"});
    EXPECT_EQ(composer->shownRecipients(), "news@vellmark.example");
    tapButton(composer->cancelButton());
    // With no delegate to dismiss it, the composer closes itself once the main loop has run for a
    // while.
    RunLoop::main().runFor(1);
    EXPECT_EQ(scene->modalViewController(), nullptr);
}

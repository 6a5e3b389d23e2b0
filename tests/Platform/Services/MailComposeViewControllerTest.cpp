#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Screen.h"

#include "Platform/UI/UiFixture.h"
#include "Support/FakeMailTransport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

struct Outcome {
    MailComposeResult result;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

// Does what the share screen does with a result: note it and dismiss the composer.
struct ComposeDelegate : MailComposeViewControllerDelegate {
    void mailComposeController(MailComposeViewController& c, MailComposeResult r, const std::string& e) override
    {
        outcomes.push_back({r, e});
        c.dismissModalViewControllerAnimated(false);
    }
    std::vector<Outcome> outcomes;
};

class MailComposeTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        scene = std::make_shared<ViewController>();
        window->addSubview(scene->view());
        composer = std::make_shared<MailComposeViewController>(transport);
        composer->setMailComposeDelegate(&delegate);
        composer->setSubject("Tavrin video");
        composer->setMessageBody("<p>Video size: 1023 kB</p>", true);
        composer->addAttachmentData(std::vector<uint8_t>(1048575, 1), "video/mp4", "Tavrin.mp4");
        composer->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        scene->presentModalViewController(composer, false);
    }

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
    EXPECT_EQ(composer->shownAttachment(), "Tavrin.mp4 (1023 kB)");
    EXPECT_EQ(composer->shownRecipients(), "");

    tapButton(composer->sendButton());
    tapButton(composer->sendButton()); // a second tap while it is handed over sends nothing more
    EXPECT_TRUE(composer->isSending());
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].subject, "Tavrin video");
    EXPECT_EQ(transport->sent[0].plainTextBody(), "Video size: 1023 kB");
    ASSERT_TRUE(transport->sent[0].attachment);
    EXPECT_EQ(transport->sent[0].attachment->data.size(), 1048575u);
    EXPECT_TRUE(delegate.outcomes.empty()); // the result comes on the main loop

    RunLoop::main().runPending();
    EXPECT_EQ(delegate.outcomes, (std::vector<Outcome> {{MailComposeResult::Sent, ""}}));
    EXPECT_EQ(scene->modalViewController(), nullptr);
}

TEST_F(MailComposeTest, CancelReportsCancelledAndSendsNothing)
{
    tapButton(composer->cancelButton());
    EXPECT_EQ(delegate.outcomes, (std::vector<Outcome> {{MailComposeResult::Cancelled, ""}}));
    EXPECT_TRUE(transport->sent.empty());
    EXPECT_EQ(scene->modalViewController(), nullptr);
}

TEST_F(MailComposeTest, AFailedHandOffReportsFailedWithTheErrorText)
{
    transport->failWith("no method available for opening 'mailto:'");
    tapButton(composer->sendButton());
    RunLoop::main().runPending();
    EXPECT_EQ(delegate.outcomes,
        (std::vector<Outcome> {{MailComposeResult::Failed, "no method available for opening 'mailto:'"}}));
}

TEST_F(MailComposeTest, WithoutADelegateTheScreenClosesItself)
{
    composer->setMailComposeDelegate(nullptr);
    composer->setToRecipients({"news@vellmark.example"});
    EXPECT_EQ(composer->shownRecipients(), "news@vellmark.example");
    tapButton(composer->cancelButton());
    RunLoop::main().runFor(1);
    EXPECT_EQ(scene->modalViewController(), nullptr);
}

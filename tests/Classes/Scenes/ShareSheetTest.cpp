#include "RecordingFixture.h"

#include "Classes/Newsletter/NewsletterController.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/SocialClient.h"
#include "Platform/Services/VideoUploadService.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewAnimation.h"

#include <fstream>
#include <thread>

namespace scenes {
namespace {

using Args = std::map<std::string, std::string>;

// Upload services that are set up and do nothing more: choosing one on the sheet opens the share screen.
class IdleVideoService : public platform::VideoUploadService {
public:
    void setShouldCacheDatedData(bool) override { }
    void setServiceShouldFollowNextLinks(bool) override { }
    void setIsServiceRetryEnabled(bool) override { }
    void setCredentials(const std::string&, const std::string&) override { }
    void setDeveloperKey(const std::string&) override { }
    uint64_t uploadVideo(const platform::VideoUploadRequest&, Progress, Finish) override { return 1; }
    void cancel(uint64_t) override { }
    void fetchEntryText(const std::string&, double, std::function<void(std::optional<std::string>)>) override { }
};

class IdleSocialClient : public platform::SocialClient {
public:
    bool isSessionValid() const override { return false; }
    bool authorize(const std::vector<std::string>&, platform::SocialSessionDelegate*) override { return false; }
    bool handleOpenURL(const std::string&) override { return false; }
    void logout(platform::SocialSessionDelegate*) override { }
    void setSessionDelegate(platform::SocialSessionDelegate*) override { }
    void requestWithMethodName(const std::string&, const platform::SocialParams&, const std::string&,
        platform::SocialRequestDelegate*) override
    {
    }
    void cancelCurrentRequest() override { }
    void forgetDelegates(platform::SocialSessionDelegate*, platform::SocialRequestDelegate*,
        platform::SocialDialogDelegate*) override
    {
    }
    void dialog(const std::string&, const platform::SocialParams&, platform::SocialDialogDelegate*) override { }
};

class ShareSheetTest : public RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        ShareMainView::setSharedYouTubeService(std::make_shared<IdleVideoService>());
        ShareMainView::setSharedFacebook(std::make_shared<IdleSocialClient>());
    }

    // A short recording stopped into the sheet.
    void recordIntoTheSheet(const char* device = "tablet")
    {
        startRecordingScene(device);
        tapRecord();
        RunLoop::main().runFor(2.0);
        tapRecord();
        ASSERT_TRUE(made->actionSheet());
    }

    std::vector<std::string> videoTitles() const
    {
        if (AnimRecording::sharedRecording().isFFmpegVideo())
            return {"Play", "Save to Photos", "Send via E-Mail", "Upload to Facebook", "Upload to YouTube", "Close"};
        return {"Play", "Send via E-Mail", "Upload to Facebook", "Upload to YouTube", "Close"};
    }

    // A file of the video's work folder, with the folder made.
    static std::string workFile()
    {
        platform::Files::createFolder(AnimRecording::documentsPathAR());
        return AnimRecording::documentsPathAR("AR_Video.mp4");
    }

    bool resumed() const
    {
        return !made->animationsPaused() && !made->recordVideoButton()->isHidden() && !made->aboutButton()->isHidden()
            && recorder().IsRunning();
    }
};

// The video sheet of each device kind: "Save to Photos" only for an MP4 video, "Close" last (the cancel
// button on phones, which also get the black opaque style).
TEST_F(ShareSheetTest, TheSheetsButtonsPerDeviceKind)
{
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        recordIntoTheSheet(device);
        std::shared_ptr<platform::ActionSheet> sheet = made->actionSheet();
        EXPECT_EQ(sheet->title(), "");
        EXPECT_EQ(sheetTitles(), videoTitles());
        bool phone = std::string(device) == "phone";
        EXPECT_EQ(sheet->cancelButtonIndex(), phone ? sheet->numberOfButtons() - 1 : -1);
        EXPECT_EQ(sheet->actionSheetStyle(),
            phone ? platform::ActionSheetStyle::BlackOpaque : platform::ActionSheetStyle::Default);
        EXPECT_TRUE(made->animationsPaused());
        EXPECT_TRUE(made->recordVideoButton()->isHidden());
        EXPECT_TRUE(made->aboutButton()->isHidden());

        made->setActionSheetImageMode(true);
        made->reshowActionSheet();
        EXPECT_EQ(sheetTitles(),
            (std::vector<std::string>{"Save to Photos", "Upload to Facebook", "Send via E-Mail", "Close"}));
        EXPECT_EQ(made->actionSheet()->cancelButtonIndex(), phone ? 3 : -1);
        made->actionSheet()->dismissWithClickedButtonIndex(-1, false);
        sheet->dismissWithClickedButtonIndex(-1, false);
        made.reset();
        scene.reset();
        RunLoop::main().runFor(0.5);
        platform::AudioSession::shared().resetForTesting();
        platform::AudioEngine::shared().installFakeDevice();
    }
}

// Each choice logs its item under "video" (or "image") before anything else and opens the share screen
// of its type (a form sheet on tablets); uploads need the network. The screen leads back to the sheet once
// the flow of its type is left.
TEST_F(ShareSheetTest, ChoicesLogTheirItemAndOpenTheShareScreen)
{
    recordIntoTheSheet();
    // The video is there already: each screen's conversion answers at once.
    AnimRecording& recording = AnimRecording::sharedRecording();
    platform::Files::createFolder(AnimRecording::documentsPathAR());
    ASSERT_TRUE(platform::Files::writeAtomically(recording.videoRecordingPath(), std::string("video")));
    recording.setIsVideoProcessed(true);
    struct Row {
        const char* title;
        const char* item;
        bool online;
        int32_t type; // 0: the no-network alert
    };
    const Row rows[] = {
        {"Save to Photos", "library", true, 4},
        {"Send via E-Mail", "email", true, 3},
        {"Upload to Facebook", "facebook", true, 2},
        {"Upload to YouTube", "youtube", true, 1},
        {"Upload to Facebook", "facebook", false, 0},
        {"Upload to YouTube", "youtube", false, 0},
    };
    for (const Row& row : rows) {
        if (!recording.isFFmpegVideo() && std::string(row.title) == "Save to Photos")
            continue;
        SCOPED_TRACE(std::string(row.title) + (row.online ? " online" : " offline"));
        made->reachable = row.online;
        size_t before = newEvents("ShareMenuClicked").size();
        tapSheet(row.title);
        std::vector<LoggedEvent> clicks = newEvents("ShareMenuClicked");
        ASSERT_EQ(clicks.size(), before + 1);
        EXPECT_EQ(clicks.back().args, (Args{{"video", row.item}}));
        EXPECT_TRUE(made->animationsPaused());
        EXPECT_FALSE(made->actionSheet());
        if (row.type == 0) {
            EXPECT_FALSE(made->shareMainView());
            std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->tag(), 33);
            EXPECT_EQ(alert->title(), "No internet connection");
            EXPECT_EQ(alert->message(),
                "This video cannot be uploaded because your are currently not connected to the internet. Please "
                "ensure you have an internet connection and retry.");
            EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "OK");
            alert->buttonViewAtIndex(alert->cancelButtonIndex())
                ->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside);
            EXPECT_FALSE(made->actionSheet());
            RunLoop::main().runFor(0.01);
        } else {
            std::shared_ptr<ShareMainView> screen = made->shareMainView();
            ASSERT_TRUE(screen);
            EXPECT_EQ(screen->shareType(), row.type);
            EXPECT_EQ(screen->delegate(), made.get());
            EXPECT_EQ(made->modalViewController(), screen.get());
            EXPECT_EQ(screen->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
            ASSERT_TRUE(RunLoop::main().runUntil([&screen] { return !screen->isConverting(); }, 60));
            RunLoop::main().runFor(ShareMainView::kHandOverDelay + 0.01);
            RunLoop::main().runPending();
            // The type's flow has begun (a form, the composer, an alert); leaving it goes back to the sheet.
            while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert()) {
                alert->setDelegate(nullptr);
                alert->dismissWithClickedButtonIndex(0, false);
            }
            if (made->modalViewController() == screen.get())
                screen->closeShareMainViewWithActionSheetBackOn();
            EXPECT_EQ(made->modalViewController(), nullptr);
            // The screen was still sliding in when it closed; once that ends nothing holds it.
            RunLoop::main().runFor(platform::ViewController::kModalDuration);
            screen.reset();
            EXPECT_FALSE(made->shareMainView());
        }
        EXPECT_TRUE(made->actionSheet()) << "the sheet is back";
        EXPECT_EQ(sheetTitles(), videoTitles());
    }
    EXPECT_EQ(made->closes, 0);
    EXPECT_TRUE(platform::Files::exists(recording.videoRecordingPath())) << "the video stays for the next choice";

    // Without "Save to Photos" the later indices still mean what they mean with it.
    size_t before = newEvents("ShareMenuClicked").size();
    made->actionSheet()->dismissWithClickedButtonIndex(-1, false);
    made->didSelectActionSheetButton(1);
    EXPECT_EQ(newEvents("ShareMenuClicked").at(before).args,
        (Args{{"video", recording.isFFmpegVideo() ? "library" : "email"}}));
    EXPECT_EQ(made->shareMainView()->shareType(), recording.isFFmpegVideo() ? 4 : 3);
    made->shareMainView()->cancelModalDialog();
    made->didSelectActionSheetButton(7);
    EXPECT_EQ(newEvents("ShareMenuClicked").size(), before + 1) << "a missed button logs nothing";
}

// "Close" removes the video's working files and resumes the scene 0.1 s later: capture, controls and ads
// are back, the image mode is left.
TEST_F(ShareSheetTest, CloseResumesTheSceneAfterATenthOfASecond)
{
    recordIntoTheSheet();
    ASSERT_TRUE(platform::Files::writeAtomically(workFile(), std::string("video")));
    tapSheet("Close");
    EXPECT_FALSE(platform::Files::exists(AnimRecording::documentsPathAR()));
    EXPECT_EQ(newEvents("ShareMenuClicked").back().args, (Args{{"video", "close"}}));
    EXPECT_FALSE(made->actionSheet());
    RunLoop::main().runFor(0.09);
    EXPECT_EQ(made->closes, 0);
    RunLoop::main().runFor(0.02);
    EXPECT_EQ(made->closes, 1);
    EXPECT_TRUE(resumed());

    // The image choices, as after a social sign-in: "Close" there leads back the same way.
    made->setActionSheetImageMode(true);
    made->showActionSheet();
    struct ImageChoice {
        int index;
        const char* item;
        int32_t type;
    };
    const ImageChoice choices[] = {{0, "library", 7}, {1, "facebook", 5}, {2, "email", 6}};
    for (const ImageChoice& choice : choices) {
        made->didSelectActionSheetButton(choice.index);
        EXPECT_EQ(newEvents("ShareMenuClicked").back().args, (Args{{"image", choice.item}}));
        // An image screen only shows its backdrop.
        ASSERT_TRUE(made->shareMainView());
        EXPECT_EQ(made->shareMainView()->shareType(), choice.type);
        made->shareMainView()->cancelModalDialog();
    }
    made->reachable = false;
    made->didSelectActionSheetButton(1);
    std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(),
        "This image cannot be uploaded because your are currently not connected to the internet. Please ensure "
        "you have an internet connection and retry.");
    alert->dismissWithClickedButtonIndex(0, false);
    made->didSelectActionSheetButton(3);
    EXPECT_EQ(newEvents("ShareMenuClicked").back().args, (Args{{"image", "close"}}));
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(made->closes, 2);
    EXPECT_FALSE(made->actionSheetImageMode());
    EXPECT_TRUE(resumed());
}

// With the newsletter question due when the sheet closes, the scene stays paused until it is answered.
TEST_F(ShareSheetTest, ADueNewsletterQuestionHoldsTheSceneUntilAnswered)
{
    std::string settings = platform::Paths::home() + "/settings.json";
    std::ofstream(settings) << R"({"newsletterTokenSalt": "a fixed salt, for the tests only: 39 ch"})";
    platform::Settings::shared().reload();
    platform::Files::remove(NewsletterController::letterPath());
    AppsGridNews::sharedAppsGridNews()->updateAppsGridWithJSONStr(R"({"subscriptionEmail": "news@example.com"})");
    NewsletterController::sharedNewsletter().setCanSendMail([] { return true; });

    recordIntoTheSheet();
    tapSheet("Close");
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(made->closes, 1);
    std::shared_ptr<platform::AlertView> question = platform::AlertView::visibleAlert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message(), "Subscribe to Chumly Newsletter?");
    EXPECT_FALSE(resumed());
    question->dismissWithClickedButtonIndex(question->cancelButtonIndex(), false);
    EXPECT_TRUE(resumed());
}

// A tablet's sheet closed by a tap outside comes back 0.01 s later; within 1 s of its showing the
// count starts again, and the second tap later than that closes it at once.
TEST_F(ShareSheetTest, OutsideTapsOnATablet)
{
    recordIntoTheSheet();
    size_t clicks = newEvents("ShareMenuClicked").size();
    RunLoop::main().runFor(0.5);
    tapOutsideSheet();
    EXPECT_EQ(made->actionSheetOutsideClicks(), 0);
    EXPECT_FALSE(made->actionSheet());
    RunLoop::main().runFor(0.01);
    ASSERT_TRUE(made->actionSheet());

    RunLoop::main().runFor(1.0);
    tapOutsideSheet();
    EXPECT_EQ(made->actionSheetOutsideClicks(), 1);
    RunLoop::main().runFor(0.01);
    ASSERT_TRUE(made->actionSheet());
    EXPECT_EQ(made->closes, 0);
    ASSERT_TRUE(platform::Files::writeAtomically(workFile(), std::string("video")));
    tapOutsideSheet();
    EXPECT_EQ(made->closes, 1) << "closed at once";
    EXPECT_TRUE(platform::Files::exists(workFile())) << "only the sheet's \"Close\" removes the video";
    EXPECT_TRUE(resumed());
    RunLoop::main().runFor(0.1);
    EXPECT_FALSE(made->actionSheet());
    EXPECT_EQ(newEvents("ShareMenuClicked").size(), clicks) << "outside taps log nothing";

    // A fresh sheet starts its count and its grace time anew.
    made->showActionSheet();
    tapOutsideSheet();
    EXPECT_EQ(made->actionSheetOutsideClicks(), 0);
}

// Going inactive while the sheet closes or comes back does not cancel it: the scene is never left
// paused with its controls hidden and nothing to resume it.
TEST_F(ShareSheetTest, APauseDoesNotCancelTheSheetsContinuations)
{
    recordIntoTheSheet();
    RunLoop::main().runFor(1.5);
    tapOutsideSheet();
    post(platform::Application::kWillResignActiveNotification);
    RunLoop::main().runFor(0.01);
    EXPECT_TRUE(made->actionSheet()) << "the sheet comes back";
    post(platform::Application::kDidBecomeActiveNotification);

    tapSheet("Close");
    post(platform::Application::kWillResignActiveNotification);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(made->closes, 1);
    EXPECT_TRUE(made->animationsPaused()) << "inactive";
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(resumed());
}

// A choice made by code, not by a tap, opens the share screen and takes the sheet away, rather than leaving it on
// screen, and alive, with nobody left to close it; the sheet the screen brings back is the only one.
TEST_F(ShareSheetTest, AChoiceMadeByCodeLeavesOneSheet)
{
    recordIntoTheSheet();
    std::weak_ptr<platform::ActionSheet> first = made->actionSheet();
    made->didSelectActionSheetButton(2);
    ASSERT_TRUE(made->shareMainView());
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(made->actionSheet());

    std::weak_ptr<platform::ActionSheet> second = (made->showActionSheet(), made->actionSheet());
    ASSERT_FALSE(second.expired());
    made->showActionSheet();
    EXPECT_TRUE(second.expired());
    EXPECT_TRUE(made->actionSheet());
}

// The share screen asks for the sheet again from any thread on tablets; a scene that has gone by
// then is left alone. A scene that goes takes its sheet with it.
TEST_F(ShareSheetTest, TheSheetFromAnotherThreadAndASceneThatGoes)
{
    recordIntoTheSheet();
    made->actionSheet()->dismissWithClickedButtonIndex(-1, false);
    std::thread([scene = made.get()] { scene->showActionSheetIpadOnMainThread(); }).join();
    EXPECT_FALSE(made->actionSheet());
    RunLoop::main().runPending();
    ASSERT_TRUE(made->actionSheet());
    std::weak_ptr<platform::ActionSheet> sheet = made->actionSheet();

    made->showActionSheetIpadOnMainThread();
    made.reset();
    scene.reset();
    RunLoop::main().runPending();
    EXPECT_TRUE(sheet.expired() || !sheet.lock()->isVisible());
}

// The share screen's backdrop (the frame on screen, or the character at rest), the return from the
// social sign-in (without a sharing state asking for an image: the video choices), and the helpers
// that complete the interface.
TEST_F(ShareSheetTest, TheBackdropTheSignInReturnAndTheHelpers)
{
    startRecordingScene();
    EXPECT_EQ(made->getAnimationImage(), made->myAnimatedView()->image());
    made->myAnimatedView()->setImage(nullptr);
    EXPECT_EQ(made->getAnimationImage(), SoundAnimation::animationStartImage());
    ASSERT_TRUE(made->getAnimationImage());

    made->facebookDidLogin();
    EXPECT_FALSE(made->actionSheetImageMode());
    EXPECT_TRUE(made->animationsPaused());
    ASSERT_TRUE(made->shareMainView());
    EXPECT_EQ(made->shareMainView()->shareType(), ShareMainView::kShareFacebookAfterLogin);
    made->facebookDidNotLogin();

    made->setActionSheetImageMode(true);
    made->closeDeleteVideoView(nullptr);
    EXPECT_FALSE(made->actionSheetImageMode());

    std::shared_ptr<platform::Button> about = made->aboutButton();
    made->animatedButtonFlipFromFile("RecButton3-120.png", about, "aboutbtn");
    EXPECT_EQ(about->imageForState(platform::ControlStateNormal), platform::Image::named("RecButton3-120.png"));
    EXPECT_TRUE(platform::ViewAnimation::isAnimating(*about)) << "it turns over";
    RunLoop::main().runFor(0.6);
    EXPECT_FALSE(platform::ViewAnimation::isAnimating(*about));
}

} // namespace
} // namespace scenes

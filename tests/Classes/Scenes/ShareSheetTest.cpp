#include "RecordingFixture.h"

#include "Classes/ConvertAudio/ConvertAudioUtils.h"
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
#include "Support/ScreenPlaces.h"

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

    // The share screen a choice opened, once its conversion has handed over to its type's flow: the flow is
    // left back to the sheet, and the screen goes.
    void leaveShareScreen(std::shared_ptr<ShareMainView> screen)
    {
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

    // The scene and its sheet go, so that another device kind's scene can be made in the same test.
    void leaveScene()
    {
        if (std::shared_ptr<platform::ActionSheet> sheet = made->actionSheet())
            sheet->dismissWithClickedButtonIndex(-1, false);
        made.reset();
        scene.reset();
        RunLoop::main().runFor(0.5);
        platform::AudioSession::shared().resetForTesting();
        platform::AudioEngine::shared().installFakeDevice();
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

using Video = ScreenPlaces::Video;

// The video choices of each video format: MP4 on a machine with an AAC encoder, else AVI, which the photo
// library does not take.
class ShareSheetFormatTest : public ShareSheetTest, public ::testing::WithParamInterface<Video> {
protected:
    void SetUp() override
    {
        ShareSheetTest::SetUp();
        // The shared recorder chose its format when it was made: it asks again.
        ConvertAudioUtils::setEncoderAvailableOverride(GetParam() == Video::MP4);
        AnimRecording::sharedRecording().chooseVideoFormat();
        ASSERT_EQ(AnimRecording::sharedRecording().isFFmpegVideo(), GetParam() == Video::MP4);
    }

    std::vector<std::string> videoTitles() const
    {
        if (GetParam() == Video::MP4)
            return {"Play", "Save to Photos", "Send via E-Mail", "Upload to Facebook", "Upload to YouTube", "Close"};
        return {"Play", "Send via E-Mail", "Upload to Facebook", "Upload to YouTube", "Close"};
    }
};

INSTANTIATE_TEST_SUITE_P(VideoFormats, ShareSheetFormatTest, ::testing::Values(Video::MP4, Video::AVI),
    [](const ::testing::TestParamInfo<Video>& info) { return info.param == Video::MP4 ? "MP4" : "AVI"; });

// The video sheet of each device kind: "Save to Photos" only for an MP4 video, "Close" last (the cancel
// button on phones, which also get the black opaque style).
TEST_P(ShareSheetFormatTest, TheSheetsButtonsPerDeviceKind)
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
        sheet->dismissWithClickedButtonIndex(-1, false);
        leaveScene();
    }
}

// Each choice logs its item under "video" (or "image") before anything else and opens the share screen
// of its type (a form sheet on tablets); uploads need the network. The screen leads back to the sheet once
// the flow of its type is left.
TEST_P(ShareSheetFormatTest, ChoicesLogTheirItemAndOpenTheShareScreen)
{
    recordIntoTheSheet();
    // The video is there already: each screen's conversion answers at once.
    AnimRecording& recording = AnimRecording::sharedRecording();
    platform::Files::createFolder(AnimRecording::documentsPathAR());
    ASSERT_TRUE(platform::Files::writeAtomically(recording.videoRecordingPath(), std::string("video")));
    recording.setIsVideoProcessed(true);
    using enum ShareType;
    struct Row {
        const char* title;
        const char* item;
        bool online;
        ShareType type; // none: the no-network alert
    };
    const Row rows[] = {
        {"Save to Photos", "library", true, kShareVideoToLibrary},
        {"Send via E-Mail", "email", true, kShareVideoByMail},
        {"Upload to Facebook", "facebook", true, kShareVideoToFacebook},
        {"Upload to YouTube", "youtube", true, kShareVideoToYouTube},
        {"Upload to Facebook", "facebook", false, kShareNone},
        {"Upload to YouTube", "youtube", false, kShareNone},
    };
    for (const Row& row : rows) {
        if (GetParam() == Video::AVI && std::string(row.title) == "Save to Photos")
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
        if (row.type == kShareNone) {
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
            leaveShareScreen(std::move(screen));
        }
        EXPECT_TRUE(made->actionSheet()) << "the sheet is back";
        EXPECT_EQ(sheetTitles(), videoTitles());
    }
    EXPECT_EQ(made->closes, 0);
    EXPECT_TRUE(platform::Files::exists(recording.videoRecordingPath())) << "the video stays for the next choice";
}

// The index the sheet hands over is the button's place on the sheet shown: without "Save to Photos" (an AVI
// video) each later button still means what it means with it, and an index past the buttons is a missed tap.
TEST_P(ShareSheetFormatTest, EachIndexMeansTheChoiceShownThere)
{
    using enum ShareType;
    enum Effect { Replay, Screen, Close, Missed };
    struct Row {
        int index;
        const char* item;
        Effect effect;
        ShareType type = kShareNone;
    };
    const std::vector<Row> mp4 = {
        {0, "play", Replay},
        {1, "library", Screen, kShareVideoToLibrary},
        {2, "email", Screen, kShareVideoByMail},
        {3, "facebook", Screen, kShareVideoToFacebook},
        {4, "youtube", Screen, kShareVideoToYouTube},
        {6, nullptr, Missed},
        {5, "close", Close},
    };
    const std::vector<Row> avi = {
        {0, "play", Replay},
        {1, "email", Screen, kShareVideoByMail},
        {2, "facebook", Screen, kShareVideoToFacebook},
        {3, "youtube", Screen, kShareVideoToYouTube},
        {5, nullptr, Missed},
        {4, "close", Close},
    };
    recordIntoTheSheet();
    // The video is there already: each screen's conversion answers at once.
    AnimRecording& recording = AnimRecording::sharedRecording();
    platform::Files::createFolder(AnimRecording::documentsPathAR());
    ASSERT_TRUE(platform::Files::writeAtomically(recording.videoRecordingPath(), std::string("video")));
    recording.setIsVideoProcessed(true);
    for (const Row& row : GetParam() == Video::MP4 ? mp4 : avi) {
        SCOPED_TRACE(row.index);
        made->dismissShownActionSheet();
        size_t before = newEvents("ShareMenuClicked").size();
        made->didSelectActionSheetButton(row.index);
        std::vector<LoggedEvent> clicks = newEvents("ShareMenuClicked");
        if (row.effect == Missed) {
            EXPECT_EQ(clicks.size(), before) << "a missed button logs nothing";
            EXPECT_FALSE(made->shareMainView());
            EXPECT_FALSE(made->isAnimationsReplayInProgress());
            continue;
        }
        ASSERT_EQ(clicks.size(), before + 1);
        EXPECT_EQ(clicks.back().args, (Args{{"video", row.item}}));
        std::shared_ptr<ShareMainView> screen = made->shareMainView();
        EXPECT_EQ(made->isAnimationsReplayInProgress(), row.effect == Replay);
        if (row.effect == Replay)
            made->stopAnimationReplay();
        ASSERT_EQ(screen != nullptr, row.effect == Screen);
        if (screen) {
            EXPECT_EQ(screen->shareType(), row.type);
            leaveShareScreen(std::move(screen));
        }
        if (row.effect == Close) {
            EXPECT_FALSE(platform::Files::exists(recording.videoRecordingPath())) << "the video goes";
            RunLoop::main().runFor(0.11);
            EXPECT_EQ(made->closes, 1);
        }
    }
}

// The whole-app tests and the gallery tap the sheet's buttons where ScreenPlaces puts them: found by title in
// the sheet's table and laid out by the sheet itself, so that a row added to the table moves their taps with it.
// Each place lies on the button of its title on the scene's sheet, on either device kind.
TEST_P(ShareSheetFormatTest, EachChoiceLiesWhereTheScreenPlacesPutIt)
{
    const char* const titles[] = {"Play", "Save to Photos", "Send via E-Mail", "Upload to Facebook",
        "Upload to YouTube", "Close"};
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        std::vector<Place> places;
        for (const char* title : titles)
            places.push_back(ScreenPlaces(device, TAVRIN_RESOURCES).shareChoice(title, GetParam()));
        recordIntoTheSheet(device);
        std::shared_ptr<platform::ActionSheet> sheet = made->actionSheet();
        for (size_t i = 0; i < std::size(titles); ++i) {
            SCOPED_TRACE(titles[i]);
            if (GetParam() == Video::AVI && std::string(titles[i]) == "Save to Photos") {
                EXPECT_EQ(places[i].x, -1) << "not offered";
                continue;
            }
            std::string hit = "nothing";
            for (platform::View* view = window->hitTest({places[i].x, places[i].y}); view; view = view->superview())
                for (int b = 0; b < sheet->numberOfButtons(); ++b)
                    if (sheet->buttonViewAtIndex(b).get() == view)
                        hit = sheet->buttonTitleAtIndex(b);
            EXPECT_EQ(hit, titles[i]);
        }
        leaveScene();
    }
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
        ShareType type;
    };
    const ImageChoice choices[] = {{0, "library", ShareType::kShareImageToLibrary},
        {1, "facebook", ShareType::kShareImageToFacebook}, {2, "email", ShareType::kShareImageByMail}};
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

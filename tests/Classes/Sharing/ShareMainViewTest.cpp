// The share screen over a short recording, presented by a stand-in scene in an offscreen window, with the
// app's delegate holding the sharing record: loading, the conversion on its own thread, the step 0.3 s
// after it, the two ways out, the alert handler and the return from the social sign-on.
#include "VideoWritingFixture.h"

#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Sharing/ConvertingVideoView.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/Window.h"
#include "Support/EventLog.h"
#include "Support/FakeMailTransport.h"
#include "Support/FakePrograms.h"
#include "Support/MediaProbe.h"
#include "Support/TemporaryHome.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using platform::Clock;
using platform::Files;
using platform::RunLoop;
using Args = std::map<std::string, std::string>;

// The scene that opens the screen: it counts what the screen asks of it.
class StandInScene : public platform::ViewController, public ShareMainViewDelegate {
public:
    // Each counter goes up by one per call of the matching delegate method, and tests compare them
    // with exact counts; no code here resets them, so a test that reuses the scene zeroes them
    // itself.
    int closes = 0;
    int sheets = 0;
    int tabletSheets = 0;
    // Returned as is by getAnimationImage; it stays null unless a test sets it, as the first test
    // does only for phone rows.
    std::shared_ptr<platform::Image> frame;

    void shareMainViewDidClose() override { closes += 1; }
    void showActionSheet() override { sheets += 1; }
    void showActionSheetIpadOnMainThread() override { tabletSheets += 1; }
    std::shared_ptr<platform::Image> getAnimationImage() const override { return frame; }
};

// The screen with its flows' steps noted. Each step then runs the screen's own, unless runFlows is off
// (a test that only looks at which step the conversion or an alert hands over to).
class ObservedScreen : public ShareMainView {
public:
    using ShareMainView::ShareMainView;

    // Names are added in call order by the overrides below, and tests compare the whole vector, so
    // any extra or reordered step fails them.
    std::vector<std::string> steps;
    // Read at every step call rather than once, so switching it off right after open() still keeps
    // the later 0.3 s hand-over from running the real flow, though not a step that presenting
    // already ran.
    bool runFlows = true;
    // Inverted by hasUserRatedApplication, so true makes the screen see an unrated app; the alert
    // rows that set it expect "rate dialog".
    bool rateDue = false;

    // Each of these seven overrides records its label first and reaches the screen's own method
    // only through step().
    void showYouTubeUpload() override
    {
        step("upload form", [this] { ShareMainView::showYouTubeUpload(); });
    }
    void showFacebookUpload() override
    {
        step("social upload", [this] { ShareMainView::showFacebookUpload(); });
    }
    void saveToPhotos() override
    {
        step("photo library", [this] { ShareMainView::saveToPhotos(); });
    }
    void showSendMailWithAttachment() override
    {
        step("video mail", [this] { ShareMainView::showSendMailWithAttachment(); });
    }
    void facebookStreamPublish() override
    {
        step("publish link", [this] { ShareMainView::facebookStreamPublish(); });
    }
    void facebookCheckUserVideoLimit() override
    {
        step("limit check", [this] { ShareMainView::facebookCheckUserVideoLimit(); });
    }
    void facebookLogin() override
    {
        step("login", [this] { ShareMainView::facebookLogin(); });
    }
    // These overrides never call the screen's own methods: they only record, so logout, likes,
    // rating and review pages never run for real here.
    void hideFacebookBackground() override { steps.push_back("hide progress"); }
    void facebookLogout() override { steps.push_back("logout"); }
    void openFacebookLikeLink() override { steps.push_back("like link"); }
    bool hasUserRatedApplication() override { return !rateDue; }
    void showUserApplicationRateDialog() override { steps.push_back("rate dialog"); }
    // The tag-12 rows expect exactly these two strings.
    void userWasAskedToRateApplication(bool willRate) override
    {
        steps.push_back(willRate ? "asked: yes" : "asked: no");
    }
    void openReviewPage() override { steps.push_back("review page"); }

private:
    // The screen's own step, called past the override.
    void step(const char* name, const std::function<void()>& own)
    {
        // The name goes in before the screen's own code runs, so a step that triggers further
        // steps stays ahead of them in the list.
        steps.push_back(name);
        if (runFlows)
            own();
    }
};

// Every test gets a fresh application and delegate, a temporary home and fake programs; TearDown
// waits out any conversion and clears alerts before taking the objects down.
class ShareMainViewTest : public VideoWritingTest {
protected:
    void SetUp() override
    {
        VideoWritingTest::SetUp();
        app = std::make_unique<platform::Application>();
        // The application takes ownership of the delegate, so appDelegate is a non-owning pointer
        // that stays valid only until app is reset in TearDown.
        auto made = std::make_unique<MimbletAppDelegate>(false);
        appDelegate = made.get();
        app->setDelegate(std::move(made));
        // record() dereferences the delegate's sharing record without a check, so every test
        // relies on this load having produced one.
        appDelegate->loadSharingData();
        // newEvents() returns only the entries logged after this count; tests set it again just
        // before an action to narrow what they look at.
        eventsBefore = readEventLog().size();
        // The album lies in the test's home, and mail goes nowhere.
        videos = platform::Paths::home() + "/videos";
        // The script prints the videos folder, so the album the screen looks up is inside the
        // test's home; the photo-library test lists videos + "/Tavrin".
        programs.install("xdg-user-dir", "echo '" + videos + "'");
        // A mail program is present but only records; the no-mail-client test removes it and hides
        // the system's to reach the tag-8 alert.
        programs.installRecording("xdg-email");
    }
    void TearDown() override
    {
        // A conversion thread still running when the screen is destroyed would outlive its owner,
        // so this waits up to 120 s for it to end.
        if (screen)
            RunLoop::main().runUntil([this] { return !screen->isConverting(); }, 120);
        // visibleAlert() is global, so an alert left open would show up in the next test's checks;
        // each one is dismissed with button 0, unanimated, until none is left.
        while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        // Lets work queued by those dismissals run while the screen and scene still exist.
        RunLoop::main().runPending();
        // The screen goes first because it holds the scene as its delegate; the scene sits in the
        // window, and the application goes last.
        screen.reset();
        scene.reset();
        window.reset();
        app.reset();
        VideoWritingTest::TearDown();
    }

    void recordShortly(bool mp4)
    {
        // Replaces any earlier recording, so each format pass in a test starts from an unconverted
        // clip.
        recording = makeRecording(mp4);
        recordShortClip(*recording);
    }

    // A window of the device kind with the scene in it.
    void showScene(const char* device)
    {
        // Configured before the window is made so the window takes this device's size, and so
        // open() sees the right isTablet().
        platform::Screen::configure(device);
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        scene = std::make_shared<StandInScene>();
        window->addSubview(scene->view());
    }

    // The screen of that type presented as the scene presents it.
    void open(ShareType type, bool runFlows = true)
    {
        // The screen holds the recording, so the recording must outlive it; the previous screen,
        // if any, is released here.
        screen = std::make_shared<ObservedScreen>(*recording);
        // Set before presenting, since on the sign-on return the resumed step runs during
        // presentation itself.
        screen->runFlows = runFlows;
        screen->setShareType(type);
        screen->setDelegate(scene.get());
        screen->setMailTransport(mail);
        // Tablets get the form sheet; the first test checks the tablet view comes out 540 x 620.
        if (platform::Screen::main().isTablet())
            screen->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        // Presenting runs the screen's loading, so when open() returns the conversion has already
        // started.
        scene->presentModalViewController(screen, false);
        // A failed ASSERT here only returns from this helper, not from the calling test.
        ASSERT_EQ(scene->modalViewController(), screen.get());
    }

    // Waits for the conversion thread's answer, which takes no virtual time.
    void awaitConversion()
    {
        // The virtual clock must not move while waiting, so the later runFor(0.29) and
        // runFor(0.02) measure the hand-over from the conversion's end.
        double before = Clock::monotonic();
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return !screen->isConverting(); }, 120));
        EXPECT_EQ(Clock::monotonic(), before);
    }

    // True while the progress view is inside the screen's view; it stays true after isConverting()
    // has gone false, until the 0.3 s step removes the view.
    bool converting() const { return screen->convertingVideoView()->superview() == screen->view().get(); }
    SharingSessionData& record() const { return *appDelegate->sharingSessionData(); }
    bool idleTimerDisabled() const { return app->isIdleTimerDisabled(); }
    // Counts both sheet kinds, for checks that don't care which device asked.
    int sheetsAsked() const { return scene->sheets + scene->tabletSheets; }

    std::vector<LoggedEvent> newEvents() const
    {
        std::vector<LoggedEvent> all = readEventLog();
        // min keeps the start inside the log; for example with eventsBefore 5 and only 3 entries
        // the start is the end, so nothing is returned.
        return std::vector<LoggedEvent>(all.begin() + std::ptrdiff_t(std::min(eventsBefore, all.size())), all.end());
    }

    static void tapAlertButton(int index)
    {
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        // Fires the button's TouchUpInside as a tap would, so the alert's own dismissal path and
        // its delegate run rather than a direct call.
        alert->buttonViewAtIndex(index)->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside);
    }

    // Declared before the members that use the home, so it exists before they are made and is the
    // last of them to be destroyed.
    TemporaryHome home{"share-screen-test"};
    FakePrograms programs{"share-screen-test-bin"};
    std::string videos;
    // One transport for the whole test, handed to every screen; its failure and sent list carry
    // over between rows unless reset.
    std::shared_ptr<FakeMailTransport> mail = std::make_shared<FakeMailTransport>();
    std::unique_ptr<platform::Application> app;
    MimbletAppDelegate* appDelegate = nullptr;
    std::unique_ptr<AnimRecording> recording;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<StandInScene> scene;
    std::shared_ptr<ObservedScreen> screen;
    size_t eventsBefore = 0;
};

// Each video type converts a real recording (MP4, and AVI without an AAC encoder) while the progress view
// shows, and 0.3 s after the conversion hands over to its flow; the video stays for the next choice.
TEST_F(ShareMainViewTest, EachVideoTypeConvertsAndHandsOverToItsFlow)
{
    using enum ShareType;
    // One row per video type: the device it runs on and the step label the hand-over should
    // record.
    struct Row {
        const char* device;
        ShareType type;
        const char* step;
    };
    const Row rows[] = {
        {"tablet", kShareVideoToYouTube, "upload form"},
        {"phone", kShareVideoToFacebook, "social upload"},
        {"tablet", kShareVideoByMail, "video mail"},
        {"phone", kShareVideoToLibrary, "photo library"},
    };
    // MP4 first, then AVI; each pass makes a new recording, so only its first row converts for
    // real.
    for (bool mp4 : {true, false}) {
        SCOPED_TRACE(mp4 ? "MP4" : "AVI");
        recordShortly(mp4);
        // True only until the first row has probed the written video.
        bool first = true;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.device) + " " + row.step);
            showScene(row.device);
            const bool tablet = std::string(row.device) == "tablet";
            // Only phones get a frame, since only the phone rows check the backdrop image made
            // from it.
            if (!tablet) {
                // 640 x 960 with 4 bytes per pixel, every byte 200.
                std::vector<uint8_t> pixels(640 * 960 * 4, 200);
                scene->frame = std::make_shared<platform::Image>(640, 960, std::move(pixels));
            }
            open(row.type);
            // Loading has run already, so only the hand-over's step is stopped from running its
            // flow.
            screen->runFlows = false;

            // Loading: the record takes the type, the backdrop fits the device, the progress view shows.
            EXPECT_EQ(record().shareType(), row.type);
            EXPECT_FALSE(record().isSingleSignOnActive());
            if (tablet) {
                EXPECT_TRUE(screen->view()->isOpaque());
                EXPECT_EQ(screen->view()->backgroundColor(), platform::Color::black());
                EXPECT_EQ(screen->view()->frame().size, (platform::Size{540, 620}));
            } else {
                std::shared_ptr<platform::Image> backdrop = screen->backgroundImage()->image();
                ASSERT_TRUE(backdrop);
                EXPECT_EQ(backdrop->size(), (platform::Size{320, 480})) << "640 x 960 pixels at scale 2";
                EXPECT_TRUE(screen->backgroundImage()->clipsToBounds());
            }
            // Just after open both the progress view and the conversion thread are up, and the
            // idle timer is off.
            EXPECT_TRUE(converting());
            EXPECT_EQ(screen->convertingVideoView()->labelConvertingVideo()->text(), "Converting video...");
            EXPECT_TRUE(idleTimerDisabled());
            EXPECT_TRUE(screen->isConverting());

            awaitConversion();
            if (first) {
                // Later choices find the video written and report no progress.
                if (mp4) {
                    EXPECT_FLOAT_EQ(screen->convertingVideoView()->progressViewConvert()->progress(), 1.0f);
                }
                ProbedFile video = probeMedia(recording->videoRecordingPath());
                ASSERT_TRUE(video.opened);
                // One video and one audio stream, their codecs depending on the format.
                ASSERT_EQ(video.streams.size(), 2u);
                EXPECT_EQ(video.streams[0].codec, mp4 ? "mpeg4" : "mjpeg");
                EXPECT_EQ(video.streams[0].packets, 20);
                EXPECT_EQ(video.streams[1].codec, mp4 ? "aac" : "pcm_s16le");
                first = false;
            }
            // 0.29 s then 0.02 s brackets the 0.3 s hand-over: nothing by 0.29, the step and the
            // progress view gone by 0.31.
            RunLoop::main().runFor(0.29);
            EXPECT_TRUE(screen->steps.empty());
            EXPECT_TRUE(converting());
            RunLoop::main().runFor(0.02);
            EXPECT_EQ(screen->steps, std::vector<std::string>{row.step});
            EXPECT_FALSE(converting());
            EXPECT_FALSE(idleTimerDisabled());
            // The hand-over leaves the record pointing at this recording's video.
            EXPECT_EQ(record().videoPath(), recording->videoRecordingPath());

            // The way back asks the scene for the sheet kind matching the device and closes
            // nothing, which is why the next row finds the video and skips converting.
            screen->closeShareMainViewWithActionSheetBackOn();
            EXPECT_EQ(tablet ? scene->tabletSheets : scene->sheets, 1) << "back to the sheet";
            EXPECT_EQ(sheetsAsked(), 1);
            EXPECT_EQ(scene->modalViewController(), nullptr);
            EXPECT_EQ(scene->closes, 0);
            EXPECT_TRUE(Files::exists(recording->videoRecordingPath())) << "the video stays";
        }
    }
}

// On a phone the video form slides the screen up while its description is edited: what that uncovers at the
// bottom of the display is the share screen's own, in the panels' colour and taking the taps, never the scene.
TEST_F(ShareMainViewTest, ASlidUpPhoneFormUncoversOnlyTheScreen)
{
    recordShortly(true);
    showScene("phone");
    open(ShareType::kShareVideoToYouTube);
    awaitConversion();
    // 0.5 s is past the 0.3 s hand-over, so the upload form is up.
    RunLoop::main().runFor(0.5);
    ASSERT_EQ(screen->steps, std::vector<std::string>{"upload form"});
    std::shared_ptr<YouTubeUpload> form = screen->youtubeupload();
    ASSERT_TRUE(form && form->window());
    // Editing the description is what slides the screen up.
    form->descriptionView()->becomeFirstResponder();
    // Gives the slide time to finish before the frame is read.
    RunLoop::main().runFor(1.0);
    ASSERT_DOUBLE_EQ(screen->view()->frame().minY(), -190);
    // One point mid-display and two at the bottom edge, where the 190-point slide uncovers; each
    // must hit a view inside the share screen.
    for (platform::Point p : {platform::Point{160, 300}, platform::Point{10, 470}, platform::Point{310, 479}}) {
        platform::View* hit = window->hitTest(p);
        bool onScreen = false;
        // Walks up from the hit view through its ancestors to see whether the share screen's view
        // is among them.
        for (platform::View* v = hit; v; v = v->superview())
            onScreen = onScreen || v == screen->view().get();
        EXPECT_TRUE(onScreen) << p.x << " " << p.y;
    }
    std::shared_ptr<platform::Image> shot = window->snapshot();
    // A single pixel in the uncovered band is compared as an exact RGBA value.
    EXPECT_EQ(shot->pixelAt(160, 470), 0x22333dffu);
    // Ending the edit slides the screen back, checked after 0.5 s.
    form->closeKeyboardVideo();
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(screen->view()->frame().minY(), 0);
}

// A conversion that fails shows the tag-16 alert and nothing is shared; its button leads back to the sheet.
TEST_F(ShareMainViewTest, AFailedConversionAlertsAndGoesBackToTheSheet)
{
    for (bool mp4 : {true, false}) {
        SCOPED_TRACE(mp4 ? "MP4" : "AVI");
        recordShortly(mp4);
        // Deleting a frame file the conversion reads makes it fail.
        ASSERT_TRUE(Files::remove(platform::Paths::home() + "/frames/clip/F.jpg"));
        showScene("tablet");
        open(ShareMainView::kShareVideoToLibrary);
        awaitConversion();
        // By the hand-over time the alert is up in place of any step.
        RunLoop::main().runFor(0.3);
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), 16);
        EXPECT_EQ(alert->title(), "Video converting failed");
        EXPECT_EQ(alert->message(), "Please ensure you have enough space left on the device to make a video (20MB+).");
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        EXPECT_TRUE(screen->steps.empty());
        // No partial video is left behind, and the idle timer is back on even though the
        // conversion failed.
        EXPECT_FALSE(Files::exists(recording->videoRecordingPath()));
        EXPECT_FALSE(idleTimerDisabled());

        // The alert's only button leads to the tablet sheet without closing for good.
        tapAlertButton(0);
        EXPECT_EQ(scene->tabletSheets, 1);
        EXPECT_EQ(scene->modalViewController(), nullptr);
        EXPECT_EQ(scene->closes, 0);
        EXPECT_TRUE(screen->steps.empty());
    }
}

// Closing for good deletes the video's work files and tells the scene; the way back to the sheet keeps them.
TEST_F(ShareMainViewTest, CloseDeletesTheWorkFilesTheWayBackKeepsThem)
{
    recordShortly(true);
    showScene("phone");
    open(ShareMainView::kShareVideoByMail);
    // Off after loading, so the mail step is only recorded.
    screen->runFlows = false;
    awaitConversion();
    RunLoop::main().runFor(0.3);
    ASSERT_EQ(screen->steps, std::vector<std::string>{"video mail"});

    // The way back keeps the video file that the second open reuses.
    screen->closeShareMainViewWithActionSheetBackOn();
    EXPECT_EQ(scene->sheets, 1);
    EXPECT_EQ(scene->modalViewController(), nullptr);
    EXPECT_TRUE(Files::exists(recording->videoRecordingPath()));

    // Another choice uses the same video without writing it again.
    open(ShareMainView::kShareVideoByMail);
    screen->runFlows = false;
    awaitConversion();
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(screen->steps, std::vector<std::string>{"video mail"});
    // Closing for good tells the scene once, leaves the sheet count alone and removes the AR
    // documents folder.
    screen->closeModalDialog();
    EXPECT_EQ(scene->closes, 1);
    EXPECT_EQ(scene->sheets, 1);
    EXPECT_EQ(scene->modalViewController(), nullptr);
    EXPECT_FALSE(Files::exists(AnimRecording::documentsPathAR()));
}

// Every tag the screen's flows use, dismissed with either button: what the screen does next, where it goes
// (closed, back to the sheet, or staying) and what it logs.
TEST_F(ShareMainViewTest, TheAlertHandlerActsOnEachTag)
{
    recordShortly(true);
    showScene("tablet");
    using enum ShareType;
    // A row's handler call, the steps it should record, where the screen ends up and the one event
    // it should log, if any.
    struct Row {
        int tag;
        int button;
        ShareType type;
        bool rateDue;
        std::vector<std::string> steps;
        // Stay means neither closed nor sent back to the sheet.
        enum { Stay, Sheet, Close } then;
        Args event;
    };
    // An empty argument map marks a row that should log nothing.
    const Args none;
    const std::vector<Row> rows = {
        {1, 0, kShareVideoToFacebook, false, {}, Row::Close, none},
        {1, 1, kShareVideoToFacebook, false, {"limit check"}, Row::Stay, none},
        {2, 0, kShareVideoToFacebook, false, {}, Row::Close, none},
        {2, 1, kShareVideoToFacebook, false, {"limit check"}, Row::Stay, none},
        {6, 0, kShareYouTubeLinkToFacebook, false, {}, Row::Sheet, none},
        {6, 1, kShareYouTubeLinkToFacebook, false, {"logout", "login"}, Row::Stay, none},
        {7, 0, kShareVideoToFacebook, false, {}, Row::Stay, {{"userWillLike", "no"}}},
        {7, 1, kShareVideoToFacebook, false, {"like link"}, Row::Stay, {{"userWillLike", "yes"}}},
        {8, 0, kShareVideoByMail, false, {}, Row::Sheet, none},
        {9, 0, kShareVideoByMail, false, {}, Row::Sheet, none},
        {9, 0, kShareVideoToYouTube, false, {}, Row::Stay, none},
        {9, 0, kShareVideoToYouTube, true, {"rate dialog"}, Row::Stay, none},
        {10, 0, kShareVideoByMail, true, {"rate dialog"}, Row::Stay, none},
        {10, 0, kShareVideoToFacebook, false, {}, Row::Stay, none},
        {11, 0, kShareVideoByMail, false, {}, Row::Sheet, none},
        {12, 0, kShareVideoByMail, false, {"asked: no"}, Row::Sheet, {{"userWillRate", "no"}}},
        {12, 1, kShareVideoToLibrary, false, {"asked: yes", "review page"}, Row::Sheet, {{"userWillRate", "yes"}}},
        {12, 1, kShareVideoToYouTube, false, {"asked: yes", "review page"}, Row::Stay, {{"userWillRate", "yes"}}},
        {12, 0, kShareYouTubeLinkToFacebook, false, {"asked: no"}, Row::Stay, {{"userWillRate", "no"}}},
        {14, 0, kShareVideoToLibrary, false, {}, Row::Sheet, none},
        {15, 0, kShareVideoToLibrary, false, {}, Row::Sheet, none},
        {15, 0, kShareVideoToLibrary, true, {"rate dialog"}, Row::Stay, none},
        {16, 0, kShareVideoToLibrary, false, {}, Row::Sheet, none},
    };
    // Every row uses a new, unpresented screen and calls the handler directly, so only that call's
    // effects are seen.
    for (const Row& row : rows) {
        SCOPED_TRACE("tag " + std::to_string(row.tag) + " button " + std::to_string(row.button) + " type "
            + testing::PrintToString(row.type) + (row.rateDue ? " (rating due)" : ""));
        // Close rows remove the folder and the file, so both are made again before each row; the
        // file's existence is what tells a Close row apart.
        Files::createFolder(AnimRecording::documentsPathAR());
        ASSERT_TRUE(Files::writeAtomically(recording->videoRecordingPath(), std::string("video")));
        auto shown = std::make_shared<ObservedScreen>(*recording);
        shown->setShareType(row.type);
        shown->setDelegate(scene.get());
        shown->runFlows = false;
        shown->rateDue = row.rateDue;
        // The scene is on a tablet here, so only these two counters move; the phone counter is
        // left as is.
        scene->closes = scene->tabletSheets = 0;
        eventsBefore = readEventLog().size();
        // Cancel is button 0 and Retry button 1, matching the rows' button column.
        auto alert = std::make_shared<platform::AlertView>("", "", nullptr, "Cancel",
            std::vector<std::string>{"Retry"});
        alert->setTag(row.tag);

        shown->alertViewDidDismissWithButtonIndex(*alert, row.button);
        // 0.19 s then 0.02 s brackets the 0.2 s delay before the login of tag 6 with button 1.
        RunLoop::main().runFor(0.19);
        if (row.tag == 6 && row.button == 1) {
            EXPECT_EQ(shown->steps.back(), "logout") << "the login comes 0.2 s later";
        }
        RunLoop::main().runFor(0.02);

        EXPECT_EQ(shown->steps, row.steps);
        EXPECT_EQ(scene->closes, row.then == Row::Close ? 1 : 0);
        EXPECT_EQ(scene->tabletSheets, row.then == Row::Sheet ? 1 : 0);
        // Only closing for good deletes the video.
        EXPECT_EQ(Files::exists(recording->videoRecordingPath()), row.then != Row::Close);
        std::vector<LoggedEvent> events = newEvents();
        if (row.event.empty()) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            // Tag 7 logs the like answer; all other rows that log give the rating answer.
            EXPECT_EQ(events[0].event, row.tag == 7 ? "FacebookLike" : "RateAppOnAppStore");
            EXPECT_EQ(events[0].args, row.event);
        }
    }

    // A phone asks for its sheet on the main thread.
    showScene("phone");
    auto shown = std::make_shared<ObservedScreen>(*recording);
    shown->setShareType(ShareMainView::kShareVideoToLibrary);
    shown->setDelegate(scene.get());
    auto alert = std::make_shared<platform::AlertView>("", "", nullptr, "OK");
    alert->setTag(14);
    // Checked with no run of the loop, so the phone's sheet request arrives within the handler
    // call itself.
    shown->alertViewDidDismissWithButtonIndex(*alert, 0);
    EXPECT_EQ(scene->sheets, 1);
    EXPECT_EQ(scene->tabletSheets, 0);

    // A completed share is logged with its target, as a video or (image types) an image.
    shown->logSharedEvent("library");
    shown->setShareType(ShareMainView::kShareImageByMail);
    shown->logSharedEvent("email");
    std::vector<LoggedEvent> events = newEvents();
    // Only the last two events are compared.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], (LoggedEvent{0, "ShareMenuCompleted", {{"video", "library"}}}));
    EXPECT_EQ(events.back(), (LoggedEvent{0, "ShareMenuCompleted", {{"image", "email"}}}));
}

// After the social sign-on a type-8 screen goes on as the saved type with the saved fields and the video
// written before, without converting again; a video that has gone by then is the conversion-failed alert.
// A saved link post (type 9) publishes at once on phones and 0.5 s later on tablets, without a conversion.
TEST_F(ShareMainViewTest, TheSignOnReturnResumesFromTheSharingRecord)
{
    recordShortly(true);
    // A video in a different documents folder, so resuming can be told apart from converting this
    // recording.
    std::string earlier = platform::Paths::documentsPath("earlier/AR_Video.mp4");
    Files::createFolder(platform::Paths::documentsPath("earlier"));
    ASSERT_TRUE(Files::writeAtomically(earlier, std::string("the video written before")));
    // The record is filled as a saved sign-on state would leave it.
    record().setShareType(ShareMainView::kShareVideoToFacebook);
    record().setIsSingleSignOnActive(true);
    record().setVideoPath(earlier);
    record().setYtTitle("title");
    record().setYoutubeVideoUrl("https://video.example/watch");

    showScene("phone");
    // With runFlows off, the resumed step is recorded during presentation itself, before any run
    // of the loop.
    open(ShareMainView::kShareFacebookAfterLogin, false);
    EXPECT_FALSE(screen->isConverting());
    EXPECT_EQ(screen->shareType(), ShareMainView::kShareVideoToFacebook);
    EXPECT_EQ(screen->videoPath(), earlier);
    EXPECT_EQ(screen->ytTitle(), "title");
    EXPECT_EQ(screen->youtubeVideoUrl(), "https://video.example/watch");
    EXPECT_EQ(screen->steps, std::vector<std::string>{"social upload"}) << "at once";
    // Neither the recording nor its AR folder is touched, so no conversion took place.
    EXPECT_FALSE(recording->isVideoProcessed());
    EXPECT_FALSE(Files::exists(AnimRecording::documentsPathAR()));
    EXPECT_EQ(Files::readText(earlier), "the video written before");
    EXPECT_TRUE(record().isSingleSignOnActive()) << "the login clears it, not the screen";
    screen->closeShareMainViewWithActionSheetBackOn();
    EXPECT_EQ(scene->sheets, 1);

    // The record still names the deleted file, so resuming finds no video.
    ASSERT_TRUE(Files::remove(earlier));
    open(ShareMainView::kShareFacebookAfterLogin);
    // The alert is up right after open, with no run of the loop.
    std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 16);
    EXPECT_TRUE(screen->steps.empty());
    tapAlertButton(0);
    EXPECT_EQ(scene->sheets, 2);

    for (const char* device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        // Set on each pass, since the record is what the after-login type reads.
        record().setShareType(ShareMainView::kShareYouTubeLinkToFacebook);
        showScene(device);
        open(ShareMainView::kShareFacebookAfterLogin, false);
        EXPECT_FALSE(converting());
        EXPECT_FALSE(screen->isConverting());
        // 0.49 s then 0.02 s brackets the tablet's 0.5 s delay; the phone records the step at
        // once.
        if (std::string(device) == "tablet") {
            EXPECT_TRUE(screen->steps.empty());
            RunLoop::main().runFor(0.49);
            EXPECT_TRUE(screen->steps.empty());
            RunLoop::main().runFor(0.02);
        }
        EXPECT_EQ(screen->steps, std::vector<std::string>{"publish link"});
    }
}

// A sharing record saved with a type this version does not know resumes as any type without a step of its
// own does: the video is converted and goes to the mail composer.
TEST_F(ShareMainViewTest, AnUnknownSavedTypeResumesToTheMailComposer)
{
    // Writes a record under the sharing record's class name holding only the mode key, with a
    // value outside the known types.
    struct LaterRecord : platform::Archivable {
        std::string archiveClassName() const override { return "SharingSessionData"; }
        void encodeWithCoder(platform::KeyedEncoder& coder) const override { coder.encodeInt32(42, "sharingModeKey"); }
        void initWithCoder(platform::KeyedDecoder&) override { }
    };
    // Written where the next load reads it, replacing whatever SetUp's load found.
    ASSERT_TRUE(platform::KeyedArchive::write(platform::Paths::documentsPath("sharingSettings.plist"), LaterRecord(),
        "sharingDataKey"));
    appDelegate->loadSharingData();
    // The unknown value loads as kShareNone.
    EXPECT_EQ(record().shareType(), ShareType::kShareNone);

    recordShortly(true);
    showScene("phone");
    // The after-login type with no known saved type falls back to converting, which is under way
    // right after open.
    open(ShareMainView::kShareFacebookAfterLogin, false);
    EXPECT_TRUE(converting());
    awaitConversion();
    // 0.31 s is just past the 0.3 s hand-over.
    RunLoop::main().runFor(0.31);
    EXPECT_EQ(screen->steps, std::vector<std::string>{"video mail"});
}

// The image types only show their backdrop: no conversion, nothing after their 0.1 s start.
TEST_F(ShareMainViewTest, TheImageTypesOnlyShowTheirBackdrop)
{
    recordShortly(true);
    // Each image type on a phone, reopened for every type.
    for (ShareType type :
        {ShareType::kShareImageToFacebook, ShareType::kShareImageByMail, ShareType::kShareImageToLibrary}) {
        SCOPED_TRACE(testing::PrintToString(type));
        showScene("phone");
        open(type);
        EXPECT_TRUE(screen->isShareImageMode());
        EXPECT_EQ(record().shareType(), type);
        EXPECT_FALSE(screen->isConverting());
        EXPECT_FALSE(converting());
        // A full second is well past the 0.1 s start, yet nothing follows, no sheet is asked for
        // and the screen stays presented.
        RunLoop::main().runFor(1.0);
        EXPECT_TRUE(screen->steps.empty());
        EXPECT_EQ(scene->modalViewController(), screen.get());
        EXPECT_EQ(sheetsAsked(), 0);
        EXPECT_FALSE(Files::exists(AnimRecording::documentsPathAR()));
    }
}

// Just before the sign-on leaves the app the record is saved with its flag, so a fresh start finds it and
// counts its launch by address as the sign-on's return.
TEST_F(ShareMainViewTest, TheSignOnStateIsSavedBeforeLeaving)
{
    recordShortly(true);
    showScene("phone");
    open(ShareMainView::kShareVideoToFacebook);
    screen->runFlows = false;
    awaitConversion();
    RunLoop::main().runFor(0.3);
    ASSERT_EQ(screen->steps, std::vector<std::string>{"social upload"});
    // Called after the hand-over, so the saved record already holds the type and the video path.
    screen->markSingleSignOnActive();

    // A second delegate reads the saved file on its own, showing the state survives a fresh start.
    MimbletAppDelegate fresh(false);
    fresh.loadSharingData();
    ASSERT_TRUE(fresh.sharingSessionData());
    EXPECT_TRUE(fresh.sharingSessionData()->isSingleSignOnActive());
    EXPECT_EQ(fresh.sharingSessionData()->shareType(), ShareMainView::kShareVideoToFacebook);
    EXPECT_EQ(fresh.sharingSessionData()->videoPath(), recording->videoRecordingPath());
    // Opening the app by this address counts as the sign-on's return for that delegate.
    fresh.handleUrl("fb123://authorize#access_token=x");
    EXPECT_TRUE(fresh.isSingleSignOnStart());
}

// Quitting while a video is being written stops the writer and waits for its thread; nothing follows.
TEST_F(ShareMainViewTest, QuittingStopsTheConversionAndWaitsForIt)
{
    recordShortly(true);
    // Atomic because the encoder sets it on the conversion thread while the main loop reads it.
    std::atomic<bool> encoding = false;
    // The encoder ignores its input and spins until the stop flag is set, so the conversion stays
    // busy until the screen stops it.
    recording->setVideoEncoder(
        [&encoding](int, const char* const*, const EncodingProgressCallback&, const std::atomic<bool>* stop) {
            encoding = true;
            while (!stop->load())
                std::this_thread::yield();
            return FfmpegStatus::kStopped;
        });
    showScene("tablet");
    open(ShareMainView::kShareVideoToLibrary);
    // Waits until the encoder really runs, so the quit lands mid-conversion.
    ASSERT_TRUE(RunLoop::main().runUntil([&encoding] { return encoding.load(); }, 120));
    ASSERT_TRUE(screen->isConverting());

    // Checked right after posting, so the notification's handler stops the writer and waits for
    // its thread before returning.
    platform::NotificationCenter::defaultCenter().post(platform::Application::kWillTerminateNotification);
    EXPECT_FALSE(screen->isConverting());
    EXPECT_FALSE(Files::exists(recording->videoRecordingPath()));
    // A second past the 0.3 s hand-over: no step and no alert follow a stopped conversion.
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(screen->steps.empty());
    EXPECT_FALSE(platform::AlertView::visibleAlert());
}

// The video mail: 0.3 s after the hand-over the composer comes with the subject, the size line and the
// video attached as MP4 or AVI; "sent" is logged and announced, the composer goes 0.5 s later, and the
// announcement's button leads back to the sheet.
TEST_F(ShareMainViewTest, TheVideoMailCarriesTheVideo)
{
    for (bool mp4 : {true, false}) {
        SCOPED_TRACE(mp4 ? "MP4" : "AVI");
        recordShortly(mp4);
        // MP4 on a phone and AVI on a tablet, so the presentation check below follows the device,
        // not the format.
        showScene(mp4 ? "phone" : "tablet");
        open(ShareMainView::kShareVideoByMail);
        awaitConversion();
        RunLoop::main().runFor(0.3);
        ASSERT_EQ(screen->steps, std::vector<std::string>{"video mail"});
        // At the hand-over the composer is not yet shown; it comes after another 0.3 s.
        EXPECT_EQ(screen->modalViewController(), nullptr);
        RunLoop::main().runFor(0.3);
        std::shared_ptr<platform::MailComposeViewController> composer = screen->mailComposer();
        ASSERT_TRUE(composer);
        EXPECT_EQ(screen->modalViewController(), composer.get());
        if (mp4)
            EXPECT_EQ(composer->modalTransitionStyle(), platform::ModalTransitionStyle::FlipHorizontal);
        else
            EXPECT_EQ(composer->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);

        std::optional<Files::Bytes> video = Files::read(recording->videoRecordingPath());
        ASSERT_TRUE(video);
        const platform::MailMessage& message = composer->message();
        EXPECT_EQ(message.subject, "Tavrin video");
        EXPECT_TRUE(message.bodyIsHTML);
        // Integer division: 1048575 bytes reads 1023 kB.
        EXPECT_EQ(message.body, "<p>Video size: " + std::to_string(video->size() / 1024) + " kB</p>");
        EXPECT_TRUE(message.toRecipients.empty());
        ASSERT_TRUE(message.attachment);
        EXPECT_EQ(message.attachment->mimeType, mp4 ? "video/mp4" : "video/x-msvideo");
        EXPECT_EQ(message.attachment->fileName, mp4 ? "Tavrin.mp4" : "Tavrin.avi");
        EXPECT_TRUE(message.attachment->data == *video);

        // Reset so only the send's event is compared.
        eventsBefore = readEventLog().size();
        composer->send();
        // Sending finishes asynchronously, so this waits up to 5 s for its alert.
        ASSERT_TRUE(RunLoop::main().runUntil([] { return platform::AlertView::visibleAlert() != nullptr; }, 5));
        ASSERT_FALSE(mail->sent.empty());
        EXPECT_EQ(mail->sent.back().attachment->fileName, message.attachment->fileName);
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        EXPECT_EQ(alert->tag(), 9);
        EXPECT_EQ(alert->title(), "Info");
        EXPECT_EQ(alert->message(), "Mail was sent.");
        EXPECT_EQ(newEvents(), (std::vector<LoggedEvent>{{0, "ShareMenuCompleted", {{"video", "email"}}}}));
        // 0.49 s then 0.02 s brackets the composer leaving 0.5 s after the announcement; the
        // screen itself stays presented.
        RunLoop::main().runFor(0.49);
        EXPECT_EQ(screen->modalViewController(), composer.get());
        RunLoop::main().runFor(0.02);
        EXPECT_EQ(screen->modalViewController(), nullptr);
        EXPECT_EQ(scene->modalViewController(), screen.get());

        // The announcement's button returns to the sheet and closes the screen.
        tapAlertButton(0);
        EXPECT_EQ(sheetsAsked(), 1);
        EXPECT_EQ(scene->modalViewController(), nullptr);
    }
}

// What each result of the composer leads to, for the video mail and the finished views' link mail.
TEST_F(ShareMainViewTest, TheComposerResultsLeadWhereTheyShould)
{
    recordShortly(true);
    using enum ShareType;
    // What the composer does; the row's tag column gives the alert expected, if any.
    enum Result { Cancel, Fail, Send };
    struct Row {
        ShareType type;
        Result result;
        int tag; // 0: no alert
        bool backToSheet;
    };
    // The video mail and the link mail for each outcome; only video-mail cancels and failures of
    // either kind go back to the sheet.
    const Row rows[] = {
        {kShareVideoByMail, Cancel, 0, true},
        {kShareVideoToYouTube, Cancel, 0, false},
        {kShareVideoByMail, Fail, 11, true},
        {kShareVideoToFacebook, Fail, 11, true},
        {kShareVideoToYouTube, Send, 9, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("type " + testing::PrintToString(row.type) + " result " + std::to_string(row.result));
        showScene("tablet");
        open(row.type);
        // Off so the hand-over only records its step; the mail is then started by hand.
        screen->runFlows = false;
        awaitConversion();
        RunLoop::main().runFor(0.3);
        if (row.type == kShareVideoByMail) {
            // Calls the screen's own method past the override, so no extra step is recorded, and
            // waits its 0.3 s delay.
            screen->ShareMainView::showSendMailWithAttachment();
            RunLoop::main().runFor(0.3);
        } else {
            // Link-mail fields set just before showSendMail, which shows the composer at once.
            screen->setYtTitle("Singing dog");
            screen->setYoutubeVideoUrl("https://video.example/watch?v=1");
            screen->setFacebookVideoUrl("https://social.example/v/2");
            screen->showSendMail();
        }
        std::shared_ptr<platform::MailComposeViewController> composer = screen->mailComposer();
        ASSERT_TRUE(composer);
        ASSERT_EQ(screen->modalViewController(), composer.get());
        // Cleared so a failure set by an earlier row doesn't carry into this one.
        mail->failure.reset();
        if (row.result == Cancel) {
            composer->cancel();
        } else {
            // The error text given here is expected inside the alert's message.
            if (row.result == Fail)
                mail->failWith("disk on fire");
            composer->send();
            ASSERT_TRUE(RunLoop::main().runUntil([] { return platform::AlertView::visibleAlert() != nullptr; }, 5));
        }
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        if (row.tag == 0) {
            EXPECT_FALSE(alert);
        } else {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->tag(), row.tag);
            if (row.result == Fail) {
                EXPECT_EQ(alert->title(), "Error");
                EXPECT_EQ(alert->message(), "Mail was not sent. Error: disk on fire");
            }
        }
        // Past the 0.5 s after which the composer leaves.
        RunLoop::main().runFor(0.51);
        EXPECT_EQ(screen->modalViewController(), nullptr) << "the composer has gone";
        if (alert)
            tapAlertButton(0);
        EXPECT_EQ(sheetsAsked(), row.backToSheet ? 1 : 0);
        EXPECT_EQ(scene->modalViewController(), row.backToSheet ? nullptr : screen.get());
        if (row.type != kShareVideoByMail) {
            // A cancelled or unsent mail is read from the composer, a sent one from the transport.
            const platform::MailMessage& message = mail->sent.empty() || row.result == Cancel ? composer->message()
                                                                                              : mail->sent.back();
            // The Facebook type uses a fixed subject; the others use the title set above.
            EXPECT_EQ(message.subject, row.type == kShareVideoToFacebook ? "Tavrin" : "Singing dog");
            // The link's text is its address: the mail reads as the address alone.
            EXPECT_EQ(message.plainTextBody(),
                row.type == kShareVideoToFacebook ? "https://social.example/v/2" : "https://video.example/watch?v=1");
            EXPECT_FALSE(message.attachment);
        }
        // Closes the screen if it is still presented, so the next row's open starts with none.
        if (scene->modalViewController())
            screen->closeShareMainViewWithActionSheetBackOn();
    }
}

// Addresses from a server's reply stay text in the link mail; the size line counts whole kilobytes.
TEST_F(ShareMainViewTest, MailTextsEscapeTheLinkAndCountKilobytes)
{
    // Each of &, ", > and < is escaped in both the href and the link text, and the promo is
    // appended after the link.
    EXPECT_EQ(ShareMainView::linkMailBody("https://v.example/w?a=1&b=\"><script>x</script>",
                  std::string("<p>promo</p>")),
        "<p><a href=\"https://v.example/w?a=1&amp;b=&quot;&gt;&lt;script&gt;x&lt;/script&gt;\">"
        "https://v.example/w?a=1&amp;b=&quot;&gt;&lt;script&gt;x&lt;/script&gt;</a></p><p>promo</p>");
    // 1048575 / 1024 truncates to 1023; with no extra HTML only the size line is returned.
    EXPECT_EQ(ShareMainView::videoMailBody(1048575, std::nullopt), "<p>Video size: 1023 kB</p>");
    EXPECT_EQ(ShareMainView::videoMailBody(1024, std::string("<b>x</b>")), "<p>Video size: 1 kB</p><b>x</b>");
    // The extension decides both the MIME type and the attachment's name.
    EXPECT_EQ(ShareMainView::videoMailAttachmentType("/d/AR/AR_Video.avi"),
        (std::pair<std::string, std::string>{"video/x-msvideo", "Tavrin.avi"}));
}

// Without a mail client: the video mail alerts (tag 8) and goes back to the sheet; the link mail alerts
// without a tag and the finished view stays.
TEST_F(ShareMainViewTest, WithoutAMailClientTheMailAlerts)
{
    recordShortly(true);
    // With the system programs hidden and the recording mail program removed, no mail client is
    // found.
    programs.hideSystemPrograms();
    programs.remove("xdg-email");
    showScene("phone");
    open(ShareMainView::kShareVideoByMail);
    awaitConversion();
    RunLoop::main().runFor(0.3);
    std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 8);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "Cannot send email, you do not have configured mail client");
    tapAlertButton(0);
    EXPECT_EQ(scene->sheets, 1);
    EXPECT_EQ(scene->modalViewController(), nullptr);

    // A second screen for the link mail, under the same missing client.
    open(ShareMainView::kShareVideoToYouTube);
    screen->runFlows = false;
    awaitConversion();
    RunLoop::main().runFor(0.3);
    screen->showSendMail();
    alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    // This alert has tag 0 and no delegate, so tapping it reaches no handler: the screen stays and
    // no sheet is asked for.
    EXPECT_EQ(alert->tag(), 0);
    EXPECT_EQ(alert->delegate(), nullptr);
    tapAlertButton(0);
    EXPECT_EQ(scene->modalViewController(), screen.get());
    EXPECT_EQ(scene->sheets, 1);
}

// Saving to the photo library: an MP4 leaves a playable copy in the album, is logged and announced (tag
// 15), and the announcement leads back to the sheet; an AVI cannot go there (tag 14), and nothing is copied.
TEST_F(ShareMainViewTest, SavingToThePhotoLibrary)
{
    for (bool mp4 : {true, false}) {
        SCOPED_TRACE(mp4 ? "MP4" : "AVI");
        recordShortly(mp4);
        showScene("tablet");
        open(ShareMainView::kShareVideoToLibrary);
        awaitConversion();
        // Reset after conversion so only the save's event is compared.
        eventsBefore = readEventLog().size();
        RunLoop::main().runFor(0.3);
        ASSERT_EQ(screen->steps, std::vector<std::string>{"photo library"});
        // The save finishes on its own, so this waits up to 30 s for its alert.
        ASSERT_TRUE(RunLoop::main().runUntil([] { return platform::AlertView::visibleAlert() != nullptr; }, 30));
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        std::vector<std::filesystem::path> saved;
        // The album folder may not exist yet, so it is listed only if present.
        if (std::filesystem::exists(videos + "/Tavrin"))
            for (const auto& entry : std::filesystem::directory_iterator(videos + "/Tavrin"))
                saved.push_back(entry.path());
        if (mp4) {
            EXPECT_EQ(alert->tag(), 15);
            EXPECT_EQ(alert->title(), "");
            EXPECT_EQ(alert->message(), "Your video was saved to Photos.");
            ASSERT_EQ(saved.size(), 1u);
            EXPECT_EQ(saved[0].extension(), ".mp4");
            ProbedFile copy = probeMedia(saved[0].string());
            ASSERT_TRUE(copy.opened);
            EXPECT_EQ(copy.streams[0].codec, "mpeg4");
            EXPECT_EQ(copy.streams[0].packets, 20);
            EXPECT_EQ(newEvents(), (std::vector<LoggedEvent>{{0, "ShareMenuCompleted", {{"video", "library"}}}}));
        } else {
            EXPECT_EQ(alert->tag(), 14);
            EXPECT_EQ(alert->title(), "Cannot save to Photos.");
            EXPECT_EQ(alert->message(), "Converted video is not compatible with photos album!");
            // The AVI pass runs after the MP4 pass in the same home, so the one file there is the
            // MP4 saved before.
            EXPECT_EQ(saved.size(), 1u) << "only the MP4 of before";
            EXPECT_TRUE(newEvents().empty());
        }
        // Either alert's button returns to the tablet sheet.
        tapAlertButton(0);
        EXPECT_EQ(scene->tabletSheets, 1);
        EXPECT_EQ(scene->modalViewController(), nullptr);
    }
}

} // namespace

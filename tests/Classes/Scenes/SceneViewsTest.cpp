#include "SceneFixture.h"

#include "AdMediation/AdViewController.h"
#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <numeric>

namespace scenes {
namespace {

using platform::Rect;

// A scene that counts what the base asks of its character around the views and the application.
class ViewsScene : public TestScene {
public:
    int controllerInits = 0;
    std::vector<bool> characterControls;
    int replayStops = 0;
    int terminations = 0;

protected:
    void initCharacterController() override { controllerInits += 1; }
    void toggleCharacterControls(bool show) override { characterControls.push_back(show); }
    void stopAnimationReplay() override { replayStops += 1; }
    void applicationWillTerminate(const platform::Notification&) override { terminations += 1; }
};

class SceneViewsTest : public SceneTest {
protected:
    void TearDown() override
    {
        while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        window.reset();
        SceneTest::TearDown();
    }

    // The layout the art writes, with the two zones the base scene makes buttons of.
    void writeLayout(const char* kind, Rect head, Rect stomach)
    {
        auto rect = [](Rect r) {
            return platform::Value(platform::Value::Array{r.minX(), r.minY(), r.width(), r.height()});
        };
        platform::Value::Dictionary zones{{"head", rect(head)}, {"stomach", rect(stomach)}};
        platform::Value::Dictionary root{{"device", std::string(kind)}, {"zones", platform::Value(zones)}};
        fs::create_directories(bundle / "Layout");
        ASSERT_TRUE(platform::Json::write((bundle / "Layout" / (std::string("layout-") + kind + ".json")).string(),
            platform::Value(root)));
    }

    std::shared_ptr<ViewsScene> startViews(bool viaURL = true)
    {
        auto made = MimbletViewController::create<ViewsScene>();
        made->setDidStartViaOpenURL(viaURL);
        scene = made;
        scene->view();
        return made;
    }

    void showInWindow()
    {
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        window->addSubview(scene->view());
    }

    static void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }

    std::shared_ptr<platform::Window> window;
};

// The controls the code places, per device kind; the head and belly zones come from the art's layout.
TEST_F(SceneViewsTest, ControlFramesPerDeviceKind)
{
    struct Row {
        const char* device;
        const char* layout;
        Rect screen, record, about, countdown, grid, ads, head, stomach;
        const char* idleImage;
    };
    const Row rows[] = {
        {"tablet", "tablet", Rect(0, 0, 768, 1024), Rect(0, 100, 120, 120), Rect(140, 135, 50, 50),
            Rect(0, 220, 120, 24), Rect(648, 240, 120, 120), Rect(10, 0, 748, 110), Rect(235, 247, 282, 240),
            Rect(305, 520, 141, 182), "RecButton1-120.png"},
        {"phone", "phone", Rect(0, 0, 320, 480), Rect(0, 50, 60, 60), Rect(60, 60, 40, 40), Rect(0, 105, 60, 20),
            Rect(260, 120, 60, 60), Rect(0, 0, 320, 50), Rect(109, 119, 136, 116), Rect(147, 251, 68, 88),
            "RecButton1.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.device);
        ASSERT_TRUE(platform::Screen::configure(row.device));
        writeLayout(row.layout, row.head, row.stomach);
        writeFrame(bundle / row.idleImage, kRest, 1);
        platform::Image::clearNamedCache();
        auto made = MimbletViewController::create<MimbletViewController>();
        made->setDidStartViaOpenURL(true);
        made->view();

        EXPECT_EQ(made->screenWidth(), int(row.screen.width()));
        EXPECT_EQ(made->screenHeight(), int(row.screen.height()));
        EXPECT_EQ(made->myAnimatedView()->frame(), row.screen);
        EXPECT_EQ(made->recordVideoButton()->frame(), row.record);
        EXPECT_EQ(made->aboutButton()->frame(), row.about);
        EXPECT_EQ(made->countDownLabel()->frame(), row.countdown);
        EXPECT_EQ(made->btnGrid()->frame(), row.grid);
        EXPECT_EQ(made->adParentView()->frame(), row.ads);
        EXPECT_EQ(made->btnHead()->frame(), row.head);
        EXPECT_EQ(made->btnStomach()->frame(), row.stomach);
        EXPECT_TRUE(made->btnHead()->isHidden());
        EXPECT_TRUE(made->btnStomach()->isHidden());

        EXPECT_NE(made->recordVideoButton()->backgroundImageForState(platform::ControlStateNormal), nullptr)
            << "the record button shows its idle image";
        EXPECT_EQ(made->countDownLabel()->font(), platform::Font::boldSystemFont(20));
        EXPECT_EQ(made->countDownLabel()->textColor(), (platform::Color{138 / 255.0f, 1 / 255.0f, 1 / 255.0f, 1}));
        EXPECT_EQ(made->countDownLabel()->textAlignment(), platform::TextAlignment::Center);
        EXPECT_EQ(made->view()->backgroundColor(), (platform::Color{0, 0.3f, 0, 1}));
        // The animation view is at the back, under every control; the nib's still image is gone.
        EXPECT_EQ(made->view()->subviews().front(), made->myAnimatedView());
        EXPECT_EQ(made->backgroundImage(), nullptr);
        EXPECT_TRUE(made->myAnimatedView()->isMultipleTouchEnabled());
        EXPECT_EQ(made->shouldAutorotateToInterfaceOrientation(2), std::string(row.device) == "tablet");
        EXPECT_TRUE(made->shouldAutorotateToInterfaceOrientation(1));
        made.reset();
        RunLoop::main().runFor(0.5);
        platform::AudioSession::shared().resetForTesting();
    }
}

// The views wait for the apps grid's turn (0.01 s, built at once without a grid) unless the app was
// launched by a URL; the character's initialisation runs once however the scene was made.
TEST_F(SceneViewsTest, ViewsAreBuiltAfterTheGridsTurnOrAtOnceAfterALaunchByURL)
{
    auto made = startViews(false);
    EXPECT_EQ(made->controllerInits, 1);
    EXPECT_EQ(made->myAnimatedView(), nullptr);
    EXPECT_EQ(made->audioController(), nullptr);
    EXPECT_EQ(made->talkAnimation() != nullptr, true) << "the character is loaded with the view";
    RunLoop::main().runFor(0.01);
    ASSERT_NE(made->myAnimatedView(), nullptr);
    EXPECT_TRUE(recorder().IsRunning());
    EXPECT_FALSE(made->animationsPaused());

    auto plain = std::make_shared<ViewsScene>();
    plain->view();
    EXPECT_EQ(plain->controllerInits, 1);
    plain->initWithNibName();
    EXPECT_EQ(plain->controllerInits, 1);
}

// Controls show and hide together; the record button only with all of them, the grid button only with
// its icon (none until the apps grid brings it).
TEST_F(SceneViewsTest, ControlsHiddenAndShown)
{
    auto made = startViews();
    auto visible = [&] {
        return std::vector<bool>{!made->recordVideoButton()->isHidden(), !made->aboutButton()->isHidden(),
            !made->btnGrid()->isHidden()};
    };
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(made->basicControlsHidden());

    made->toggleAllControls(false);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(made->basicControlsHidden());
    made->toggleAllControls(true);
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, false}));

    made->hideControls();
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false})) << "the record button stays for a replay";
    made->gridIconIsAvailable();
    EXPECT_TRUE(made->btnGrid()->isHidden());
    made->showControls();
    EXPECT_EQ(made->characterControls.back(), true);
    EXPECT_EQ(std::count(made->characterControls.begin(), made->characterControls.end(), false), 2);
}

// The scene is visible between did-appear and will-disappear, and takes no button actions while it
// disappears.
TEST_F(SceneViewsTest, VisibilityAndActions)
{
    auto made = startViews();
    EXPECT_FALSE(made->isViewVisibleForRewards());
    showInWindow();
    EXPECT_TRUE(made->isViewControllerVisible());
    EXPECT_TRUE(made->isViewVisibleForRewards());
    EXPECT_TRUE(made->canMakeAction());
    made->viewWillDisappear(false);
    EXPECT_FALSE(made->isViewVisibleForRewards());
    EXPECT_FALSE(made->canMakeAction());
    made->viewDidDisappear(false);
    EXPECT_TRUE(made->canMakeAction());
}

// The scene gives the ad controller its container, hides and pauses it while the scene says so (the share
// sheet) and while the app is away, and hands it the order of a new configuration.
TEST_F(SceneViewsTest, TheAdControllerFollowsTheScene)
{
    auto made = startViews();
    AdViewController* ads = made->adController();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->view(), made->adParentView());
    EXPECT_TRUE(made->adParentView()->clipsToBounds());

    std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
    ASSERT_TRUE(
        grid->updateAppsGridWithJSONStr(R"({"adProviderPriority": ["admob", "vellmark:http://127.0.0.1:1/Ad"]})"));
    made->refreshAdProvidersFromGrid();
    EXPECT_EQ(ads->adProviders(), (std::vector<std::string>{"admob", "vellmark:http://127.0.0.1:1/Ad"}));

    made->showAds(false);
    EXPECT_TRUE(ads->adsPaused());
    EXPECT_TRUE(ads->adViewHiddenFlag());
    EXPECT_TRUE(made->adParentView()->isHidden());
    // Away and back while hidden: still paused.
    post(platform::Application::kWillResignActiveNotification);
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(ads->adsPaused());
    made->showAds(true);
    EXPECT_FALSE(ads->adsPaused());
    EXPECT_FALSE(ads->adViewHiddenFlag());

    post(platform::Application::kWillResignActiveNotification);
    EXPECT_TRUE(ads->adsPaused());
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(ads->adsPaused());

    made->removeAds();
    EXPECT_EQ(made->adController(), nullptr);
    EXPECT_EQ(made->adParentView(), nullptr);
    EXPECT_FALSE(made->bannerIsVisible());
}

// Resigning active stops the scene and remembers whether it was paused; becoming active resumes only a
// scene that was running. A replay is ended only when one plays.
TEST_F(SceneViewsTest, ResignAndBecomeActive)
{
    auto made = startViews();
    ASSERT_TRUE(recorder().IsRunning());

    post(platform::Application::kWillResignActiveNotification);
    EXPECT_TRUE(made->didAppResignActive());
    EXPECT_TRUE(made->animationsPaused());
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_EQ(made->replayStops, 0) << "no replay plays";
    RunLoop::main().runFor(1.0);
    EXPECT_FALSE(recorder().IsRunning());
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(made->didAppResignActive());
    EXPECT_FALSE(made->animationsPaused());
    EXPECT_TRUE(recorder().IsRunning());

    // Paused before (a screen over the scene): it stays paused.
    made->pauseAnimations();
    post(platform::Application::kWillResignActiveNotification);
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(made->animationsPaused());
    EXPECT_FALSE(recorder().IsRunning());

    // The screen closes while the app is inactive: the scene resumes when the app is back.
    post(platform::Application::kWillResignActiveNotification);
    made->resumeAnimations();
    EXPECT_TRUE(made->animationsPaused());
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(made->animationsPaused());
    EXPECT_TRUE(recorder().IsRunning());

    // A replay plays (the scene is paused under it): resigning ends it, and the scene stays paused.
    auto replay = std::make_shared<RecordingAnimation>(AnimRecording::sharedRecording());
    made->setRecAnimation(replay);
    made->pauseAnimations();
    replay->setAnimationPaused(false);
    post(platform::Application::kWillResignActiveNotification);
    EXPECT_EQ(made->replayStops, 1);
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(made->animationsPaused());

    made->resumeAnimations();
    post(platform::Application::kWillTerminateNotification);
    EXPECT_TRUE(made->animationsPaused());
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_EQ(made->terminations, 1);
}

// Unplugging the microphone while listening stops capture; plugging it back restarts it. With no
// microphone at the first build the user is asked to plug one in.
TEST_F(SceneViewsTest, MicrophoneUnpluggedAndPluggedBack)
{
    device->addCaptureSamples(std::vector<int16_t>(kRate / 2, 0));
    device->addCaptureSamples(tone(1.0));
    auto made = startViews();
    showInWindow();
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(made->listeningAnim()); }, 2.0)) << "listening";

    device->setInputAvailable(false);
    RunLoop::main().runFor(0.05);
    EXPECT_FALSE(recorder().IsRunning());
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(pending("checkIfDoneRecording"));
    device->setInputAvailable(true);
    RunLoop::main().runFor(0.05);
    EXPECT_TRUE(recorder().IsRunning());
    EXPECT_TRUE(pending("checkIfDoneRecording"));
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
}

TEST_F(SceneViewsTest, NoMicrophoneAtTheFirstBuildAsksForOne)
{
    device->setInputAvailable(false);
    window = std::make_shared<platform::Window>(true);
    window->makeKeyAndVisible();
    startViews();
    std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "Plug in your microphone...");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "OK");
    EXPECT_FALSE(recorder().IsRunning());
}

// A view unload (memory pressure off screen) drops the views and the tracked fingers; the reload
// rebuilds them at once, keeping the voice controller, the character and the pause state, and asks for
// no microphone again.
TEST_F(SceneViewsTest, ViewUnloadRebuildsOnlyTheViews)
{
    device->setInputAvailable(false);
    auto made = startViews();
    while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert())
        alert->dismissWithClickedButtonIndex(0, false);
    SpeakHereController* controller = made->audioController();
    made->pauseAnimations();
    made->didReceiveMemoryWarning();
    EXPECT_TRUE(made->didViewUnload());
    EXPECT_FALSE(made->isViewLoaded());
    EXPECT_EQ(made->myAnimatedView(), nullptr);
    EXPECT_EQ(made->recordVideoButton(), nullptr);
    EXPECT_EQ(made->adParentView(), nullptr);

    showInWindow();
    EXPECT_FALSE(made->didViewUnload());
    ASSERT_NE(made->myAnimatedView(), nullptr);
    EXPECT_EQ(made->audioController(), controller);
    EXPECT_TRUE(made->animationsPaused()) << "no automatic resume";
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(made->view()->subviews().front(), made->myAnimatedView());
}

TEST_F(SceneViewsTest, ViolenceSettingAndClassOperations)
{
    EXPECT_TRUE(startViews()->violenceEnabled());
    platform::UserDefaults::standard().setBool(false, "violence_enabled");
    scene.reset();
    RunLoop::main().runFor(0.5);
    platform::AudioSession::shared().resetForTesting();
    EXPECT_FALSE(startViews()->violenceEnabled());

    for (int code = 0; code <= 9; ++code)
        EXPECT_EQ(MimbletViewController::isDeviceSlow(code), code == 1 || code == 2 || code == 5) << code;

    std::vector<int> values(20);
    std::iota(values.begin(), values.end(), 0);
    std::vector<int> shuffled = values;
    MimbletViewController::permutateArray(shuffled);
    EXPECT_NE(shuffled, values);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, values);
    std::vector<int> empty;
    MimbletViewController::permutateArray(empty);
    EXPECT_TRUE(empty.empty());

    EXPECT_EQ(MimbletViewController::bundlePath("about.html"), (bundle / "about.html").string());
    // A name is always appended inside the bundle, even one that starts with a slash.
    EXPECT_EQ(MimbletViewController::bundlePath("/about.html"), (bundle / "about.html").string());
    EXPECT_EQ(MimbletViewController::bundlePath("Layout/layout-phone.json"),
        (bundle / "Layout" / "layout-phone.json").string());
    EXPECT_EQ(MimbletViewController::documentsPath("x.plist"), platform::Paths::documentsPath("x.plist"));
}

} // namespace
} // namespace scenes

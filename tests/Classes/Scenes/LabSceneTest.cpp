// The lab on the manual clock and the fake audio devices, with the app's real generated bundle, on a
// phone screen; fingers tap its controls through a window.
#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQSoundPlayer.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Engine/RepeatedAnimation.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/TavrinLabViewController.h"
#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/ButtonWithAmount.h"
#include "Classes/Store/TavPurchase.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/TouchInput.h"
#include "Platform/UI/Window.h"
#include "Support/Device.h"
#include "Support/EventLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Clock;
using platform::RunLoop;
using Animation = std::shared_ptr<SoundAnimation>;

// Test double of the lab: it keeps every animation that the base playCharacterAnimation returns,
// and it fakes network reachability through a public flag. It also makes
// playCharacterRandomAnimation callable from tests.
class LabScene : public TavrinLabViewController {
public:
    std::vector<Animation> played; // every animation the gate let through
    // Returned by hasInternetReachability. A test sets it to false to reach the no-internet alert
    // and must set it back to true before it goes on tapping.
    bool reachable = true;

    // Folder names of the recorded animations, in the order they started, so a test can compare a
    // whole play sequence in one check.
    std::vector<std::string> playedFolders() const
    {
        std::vector<std::string> folders;
        for (const Animation& a : played)
            folders.push_back(a->imagesFolderName());
        return folders;
    }
    using TavrinLabViewController::playCharacterRandomAnimation;

protected:
    bool hasInternetReachability() const override { return reachable; }
    // Calls the base method and records only non-null results, so `played` never holds an
    // animation that the base did not return.
    Animation playCharacterAnimation(const Animation& animation) override
    {
        Animation chosen = TavrinLabViewController::playCharacterAnimation(animation);
        if (chosen)
            played.push_back(chosen);
        return chosen;
    }
};

// Fixture that builds a fresh lab for each test. Every wait runs on the manual clock, so a
// duration such as runFor(0.3) is exact and repeatable.
class LabSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Switches to the manual clock and fixes the random seed before anything is created.
        // Timers and random picks made later then depend only on the test's own runFor calls.
        Clock::useManual();
        platform::Random::seed(5);
        useDevice("phone");
        platform::Image::clearNamedCache();
        platform::Paths::setResources(TAVRIN_RESOURCES);
        // Installs the fake audio device before the session is initialised. This mirrors the order
        // the app uses.
        platform::AudioEngine::shared().installFakeDevice();
        // The room's voice controller initialises the session before the lab ever opens.
        platform::AudioSession::shared().initialize(
            nullptr, [](void*, uint32_t state) { AudioSessionListener::callDelegate(state); }, nullptr);
        // Deletes the event log and the saved status file so events() and TavStatus::loadStatus()
        // see only this test's activity. The pause test relies on this when it checks that no
        // status file exists.
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
        std::filesystem::remove(TavStatus::statusFilePath());
        // Each tube gets 3 units, so amounts() starts at {3, 3, 3, 3}. Tests that need other
        // counts replace `status` before calling open().
        status = std::make_shared<TavStatus>();
        for (int tube = 0; tube < 4; ++tube)
            status->giveRewardAtIndex(tube, 3);
    }
    void TearDown() override
    {
        // Drops the window, then the scene, and then runs the loop for half a second so pending
        // timers fire now and not in the next test.
        window.reset();
        lab.reset();
        RunLoop::main().runFor(0.5);
        // Alerts can stack, so they are dismissed until none is visible. The next test's
        // visibleAlert() then starts from null.
        while (auto alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
    }

    // Creates a new scene for each call. The current `status` is handed over before the view is
    // added to a key window, which is where touches are delivered.
    void open()
    {
        lab = std::make_shared<LabScene>();
        lab->setStatus(status);
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        window->addSubview(lab->view());
    }
    // Writes a settings file that forbids store payments, or deletes that file to restore the
    // defaults. It then reloads the settings, which the lab reads again at the moment of the tap.
    static void setPaymentsAllowed(bool allowed)
    {
        std::filesystem::path file = std::filesystem::path(platform::Paths::home()) / "settings.json";
        if (allowed)
            std::filesystem::remove(file);
        else
            std::ofstream(file) << R"({"storePaymentsAllowed": false})";
        platform::Settings::shared().reload();
    }
    // Sends a press and a release with contact id 1 at the centre of the control's frame. The
    // window's touch input then routes the tap the same way a finger would.
    void tap(const std::shared_ptr<platform::View>& control)
    {
        platform::Point centre = control->frame().center();
        window->touchInput().contactDown(1, centre);
        window->touchInput().contactUp(1, centre);
    }
    void tapTube(int tube) { tap(lab->tubeButtons()[size_t(tube)]); }
    // Running means all three of these: not null, the scene's current animation, and not paused.
    // An animation that has finished, been replaced or been paused therefore counts as done.
    bool running(const Animation& animation) const
    {
        return animation && lab->currAnimation() == animation && !animation->animationPaused();
    }
    // Runs the loop until the animation stops running, or until `limit` seconds have passed on the
    // manual clock.
    void runUntilDone(const Animation& animation, double limit = 30)
    {
        RunLoop::main().runUntil([&] { return !running(animation); }, limit);
    }
    // True if any animation in the list is running. Used where the scene picks one of several
    // variants.
    bool isCurrent(const std::vector<Animation>& list) const
    {
        for (const Animation& a : list)
            if (running(a))
                return true;
        return false;
    }
    // Filters the event log by name and keeps the log's order, so back() is the latest matching
    // event.
    std::vector<LoggedEvent> events(const std::string& name) const
    {
        std::vector<LoggedEvent> found;
        for (const LoggedEvent& e : readEventLog())
            if (e.event == name)
                found.push_back(e);
        return found;
    }
    // The number each tube button shows, -1 for none.
    std::vector<int32_t> amounts() const
    {
        // The number images are drawn for 0 to 12 and compared pixel by pixel with each button's
        // amount image. For example, a tube holding 3 units matches the image for n = 3. No image,
        // or no match, gives -1.
        BubblePickerNumbers numbers;
        std::vector<int32_t> shown;
        for (const auto& button : lab->tubeButtons()) {
            std::shared_ptr<platform::Image> image = button->imgAmount() ? button->imgAmount()->image() : nullptr;
            int32_t value = -1;
            for (int32_t n = 0; image && n <= 12 && value < 0; ++n)
                if (numbers.getImageForNumberWithX(n)->pixels() == image->pixels())
                    value = n;
            shown.push_back(value);
        }
        return shown;
    }
    // The unit counts of all four tubes, in tube order, for comparing whole states at once.
    std::vector<int32_t> counts(const TavStatus& s) const
    {
        return {s.tubeCount(0), s.tubeCount(1), s.tubeCount(2), s.tubeCount(3)};
    }

    std::shared_ptr<TavStatus> status;
    std::shared_ptr<LabScene> lab;
    std::shared_ptr<platform::Window> window;
};

// For every mix index, the two tubes differ and mixIndex maps the pair back to that index, so the
// three tables agree.
TEST(LabTables, MixingIndexesAndPairsAgree)
{
    for (int32_t index = 0; index < TavrinLabViewController::kMixCount; ++index) {
        int32_t first = TavrinLabViewController::firstTubeOfMix(index);
        int32_t second = TavrinLabViewController::secondTubeOfMix(index);
        EXPECT_NE(first, second);
        EXPECT_EQ(TavrinLabViewController::mixIndex(first, second), index);
    }
}

// Every ordered pair of tubes: the second is chosen while the first still pours and waits for it; the
// mix of that order plays, the flask shows the pair's colour, then the pair's experiment; one unit of each
// tube is used when the pours end, once, and saved.
TEST_F(LabSceneTest, EveryOrderedPairPoursItsMixAndPlaysItsExperiment)
{
    struct Row {
        int first, second;
        const char* mixFolder;
        const char* flask;
        const char* experiment;
        const char* logged;
    };
    // Both orders of a pair share the flask image, the experiment and the logged name. Only the
    // mix folder differs, and it names the second colour first.
    const Row rows[] = {
        {0, 1, "lab_flask_green_yellow", "lab_yellow_epruvete_green_flask_lime_0023.png", "lab_gasoline", "gasoline"},
        {1, 0, "lab_flask_yellow_green", "lab_yellow_epruvete_green_flask_lime_0023.png", "lab_gasoline", "gasoline"},
        {0, 2, "lab_flask_cyan_yellow", "lab_yellow_epruvete_cyan_flask_green_0023.png", "lab_smoke", "smoke"},
        {2, 0, "lab_flask_yellow_cyan", "lab_yellow_epruvete_cyan_flask_green_0023.png", "lab_smoke", "smoke"},
        {0, 3, "lab_flask_magenta_yellow", "lab_magenta_epruvete_yellow_flask_orange_0023.png", "lab_implode",
            "implode"},
        {3, 0, "lab_flask_yellow_magenta", "lab_magenta_epruvete_yellow_flask_orange_0023.png", "lab_implode",
            "implode"},
        {1, 2, "lab_flask_cyan_green", "lab_green_epruvete_cyan_flask_surf_0023.png", "lab_sparks", "sparks"},
        {2, 1, "lab_flask_green_cyan", "lab_green_epruvete_cyan_flask_surf_0023.png", "lab_sparks", "sparks"},
        {1, 3, "lab_flask_magenta_green", "lab_magenta_epruvete_green_flask_gray_0023.png", "lab_flask_explosion",
            "explosion"},
        {3, 1, "lab_flask_green_magenta", "lab_magenta_epruvete_green_flask_gray_0023.png", "lab_flask_explosion",
            "explosion"},
        {2, 3, "lab_flask_magenta_cyan", "lab_magenta_epruvete_cyan_flask_blue_0023.png", "lab_dragon", "dragon"},
        {3, 2, "lab_flask_cyan_magenta", "lab_magenta_epruvete_cyan_flask_blue_0023.png", "lab_dragon", "dragon"},
    };
    // A second reward of 3 brings each tube to 6 units. Across the 12 rows each tube appears 6
    // times, so every count ends at 0, as the check after the loop confirms.
    for (int tube = 0; tube < 4; ++tube)
        status->giveRewardAtIndex(tube, 3); // six units each
    open();
    std::vector<int32_t> expected = counts(*status);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mixFolder));
        std::string pour = std::string("lab_tube_") + TavrinLabViewController::colourName(row.first);
        std::string other = std::string("lab_tube_") + TavrinLabViewController::colourName(row.second);
        // Cleared for each row so playedFolders() covers only this pair.
        lab->played.clear();
        tapTube(row.first);
        // Waits 0.3 s so the first pour is under way when the second tube is tapped.
        RunLoop::main().runFor(0.3);
        tapTube(row.second);
        EXPECT_EQ(lab->playedFolders(), std::vector<std::string>{pour}) << "the second waits for the first";
        EXPECT_EQ(lab->firstTube(), row.first);
        EXPECT_EQ(lab->secondTube(), row.second);
        EXPECT_FALSE(lab->tubeButtons()[size_t(row.first)]->isEnabled());
        EXPECT_FALSE(lab->tubeButtons()[size_t(row.second)]->isEnabled());
        // Choosing tubes reserves nothing. Units are taken only after the pours end.
        EXPECT_EQ(counts(*status), expected) << "nothing used while pouring";

        // Waits for an end-of-tube animation. The flask is checked at this point because it is
        // hidden again once the experiment plays.
        RunLoop::main().runUntil([&] { return isCurrent(lab->endTubeAnimations()); }, 30);
        ASSERT_FALSE(lab->flaskView()->isHidden());
        EXPECT_EQ(lab->flaskView()->image(), platform::Image::named(row.flask));
        RunLoop::main().runUntil([&] { return isCurrent(lab->exposionAnimations()); }, 30);
        // The second tube's folder appears twice, once before the mix and once after it, and the
        // experiment follows last.
        EXPECT_EQ(lab->playedFolders(), (std::vector<std::string>{pour, other, row.mixFolder, other, row.experiment}));
        EXPECT_TRUE(lab->flaskView()->isHidden());
        EXPECT_EQ(lab->firstTube(), TavrinLabViewController::kNoTube);
        EXPECT_EQ(lab->secondTube(), TavrinLabViewController::kNoTube);
        EXPECT_TRUE(lab->tubeButtons()[size_t(row.first)]->isEnabled());
        EXPECT_TRUE(lab->tubeButtons()[size_t(row.second)]->isEnabled());

        // Each row uses one unit of each tube in the pair. For row {0, 1}, counts go from {6, 6,
        // 6, 6} to {5, 5, 6, 6}.
        expected[size_t(row.first)] -= 1;
        expected[size_t(row.second)] -= 1;
        EXPECT_EQ(counts(*status), expected);
        // Reloading from disk proves the new counts were saved and not only held in memory.
        EXPECT_EQ(counts(*TavStatus::loadStatus()), expected) << "saved";
        ASSERT_FALSE(events("ExperimentsInLab").empty());
        EXPECT_EQ(events("ExperimentsInLab").back().args.at("experiment"), row.logged);

        // Nothing can be touched while the experiment plays.
        tapTube(row.first);
        // A tap during the experiment chooses no tube.
        EXPECT_EQ(lab->firstTube(), TavrinLabViewController::kNoTube);
        // Waits for the experiment to end before the next row taps its tubes.
        runUntilDone(lab->currAnimation());
    }
    // One ExperimentsInLab event per row, so the result is logged exactly once per experiment.
    EXPECT_EQ(events("ExperimentsInLab").size(), 12u);
    EXPECT_EQ(expected, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_TRUE(TavrinLabViewController::didPerformLabExperimentAction());
}

TEST_F(LabSceneTest, ChosenTubesShowOneUnitLessAndTheSameTubeTwiceOnlyLogs)
{
    // A very large reward leaves tube 3 with no number shown, while the other tubes show 3.
    status->giveRewardAtIndex(3, 999999);
    open();
    EXPECT_EQ(amounts(), (std::vector<int32_t>{3, 3, 3, -1})) << "an unlimited tube shows no number";
    tapTube(1);
    // The chosen tube already shows one unit less, even though its count is unchanged until the
    // pours end.
    EXPECT_EQ(amounts(), (std::vector<int32_t>{3, 2, 3, -1}));
    // Its button is off now; its zone still takes the touch, which is only logged.
    tapTube(1);
    // Taps the tube's zone view, as opposed to its button.
    tap(lab->tubesViews()[1]);
    EXPECT_EQ(lab->firstTube(), 1);
    EXPECT_EQ(lab->secondTube(), TavrinLabViewController::kNoTube);
    // A zone tap on another tube chooses it as the second tube. Tube 3 still shows no number.
    tap(lab->tubesViews()[3]);
    EXPECT_EQ(lab->secondTube(), 3);
    EXPECT_EQ(amounts(), (std::vector<int32_t>{3, 2, 3, -1}));
    std::vector<std::string> touches;
    for (const LoggedEvent& e : events("UITouchesLab"))
        touches.push_back(e.args.at("touches"));
    // Touch names count tubes from one, so tube index 1 is logged as tube2. The four taps produce
    // three entries.
    EXPECT_EQ(touches, (std::vector<std::string>{"tube2Button", "tube2Zone", "tube4Zone"}));
}

// A pause, a resume or a poke during a pour leave no tube chosen and use nothing.
TEST_F(LabSceneTest, PauseResumeAndPokeUndoTheChoiceWithoutUsingUnits)
{
    open();
    tapTube(0);
    RunLoop::main().runFor(0.5);
    // Resigning active and then becoming active again in the middle of a pour clears the choice
    // and enables the button again.
    platform::NotificationCenter::defaultCenter().post(platform::Application::kWillResignActiveNotification);
    platform::NotificationCenter::defaultCenter().post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_EQ(lab->firstTube(), TavrinLabViewController::kNoTube);
    EXPECT_TRUE(lab->tubeButtons()[0]->isEnabled());
    EXPECT_EQ(amounts(), (std::vector<int32_t>{3, 3, 3, 3}));

    // The first pour over, its empty tube and the flask show; a poke clears them.
    tapTube(2);
    // Waits for tube 2's pour to finish, so its empty-tube image and the flask are both showing.
    runUntilDone(lab->selectedTubeAnimations()[2]);
    EXPECT_TRUE(lab->tubesViews()[2]->imageForState(platform::ControlStateNormal));
    EXPECT_FALSE(lab->flaskView()->isHidden());
    tapTube(3);
    ASSERT_TRUE(isCurrent(lab->startTubeAnimations()));
    // A touch inside the character's rectangle pokes it. The poke replaces the second pour and
    // undoes both choices.
    window->touchInput().contactDown(1, TavrinLabViewController::characterRect().center());
    window->touchInput().contactUp(1, TavrinLabViewController::characterRect().center());
    EXPECT_TRUE(running(lab->animPoke()));
    EXPECT_EQ(lab->firstTube(), TavrinLabViewController::kNoTube);
    EXPECT_EQ(lab->secondTube(), TavrinLabViewController::kNoTube);
    EXPECT_FALSE(lab->tubesViews()[2]->imageForState(platform::ControlStateNormal));
    EXPECT_TRUE(lab->flaskView()->isHidden());
    EXPECT_EQ(amounts(), (std::vector<int32_t>{3, 3, 3, 3}));
    // Ten more seconds let any delayed step run. The counts still show nothing used, and no status
    // file is written.
    RunLoop::main().runFor(10);
    EXPECT_EQ(counts(*status), (std::vector<int32_t>{3, 3, 3, 3}));
    EXPECT_FALSE(std::filesystem::exists(TavStatus::statusFilePath()));
    EXPECT_TRUE(events("ExperimentsInLab").empty());
}

// An empty tube opens the store of its refill over the lab, which waits; leaving the store brings the lab
// back as it was.
TEST_F(LabSceneTest, EmptyTubeOpensTheStoreOfItsRefill)
{
    // Installs phone purchase packs with empty product prefixes so the store screen has packs to
    // show.
    PurchasePacks::setSharedPurchasePacks(
        std::make_shared<TavPurchasePacks>(TavPurchasePacks::DeviceKind::Phone, TavPurchasePacks::ProductPrefixes{}));
    // A fresh status with units only in tube 1, so tapping tube 0 hits an empty tube.
    status = std::make_shared<TavStatus>();
    status->giveRewardAtIndex(1, 2);
    open();
    tapTube(0);
    auto* screen = dynamic_cast<TavPurchase*>(lab->purchaseScreen().get());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->purchaseType(), 4);
    EXPECT_EQ(screen->delegate(), static_cast<PurchaseWithOffersDelegate*>(lab.get()));
    EXPECT_EQ(lab->getCharacterStatus(), status);
    // The store is shown modally over the lab. The lab is flagged as purchasing and has no tube
    // chosen.
    EXPECT_EQ(lab->modalViewController(), screen);
    EXPECT_TRUE(lab->willPurchase());
    EXPECT_EQ(lab->firstTube(), TavrinLabViewController::kNoTube);
    EXPECT_EQ(events("InAppPurchaseScreen").size(), 1u);

    // Waits for the modal presentation to finish before checking the purchase buttons.
    RunLoop::main().runFor(platform::ViewController::kModalDuration + 0.1);
    ASSERT_TRUE(screen->purchaseButtons());
    EXPECT_FALSE(screen->purchaseButtons()->empty());
    tap(screen->btnExit());
    // Processes the pending work queued by the exit tap, which includes the dismissal.
    RunLoop::main().runPending();
    EXPECT_EQ(lab->purchaseScreen(), nullptr);
    EXPECT_EQ(lab->modalViewController(), nullptr);
    EXPECT_FALSE(lab->willPurchase());
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
}

// Without a way to pay, or without the internet, the user is told instead of the store opening; with both
// tubes chosen there is no store at all.
TEST_F(LabSceneTest, EmptyTubeWithoutPaymentsOnlyTellsTheUser)
{
    status = std::make_shared<TavStatus>();
    status->giveRewardAtIndex(1, 2);
    open();
    // Payments are turned off after the lab opens. This works because the setting is read when the
    // tube is tapped.
    setPaymentsAllowed(false);
    tapTube(0);
    EXPECT_EQ(lab->purchaseScreen(), nullptr);
    std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "You do not have in app purchases enabled.");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    alert->dismissWithClickedButtonIndex(0, false);

    // Payments allowed but no network: the user is told and stays in the lab.
    setPaymentsAllowed(true);
    lab->reachable = false;
    tapTube(0);
    alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "No internet connection");
    // The tag lets the lab tell the no-internet alert apart from other alerts.
    EXPECT_EQ(alert->tag(), TavrinLabViewController::kNoInternetAlertTag);
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(lab->firstTube(), TavrinLabViewController::kNoTube);
    EXPECT_FALSE(lab->willPurchase());
    lab->reachable = true;

    std::vector<std::string> touches;
    for (const LoggedEvent& e : events("UITouchesLab"))
        touches.push_back(e.args.at("touches"));
    // Both empty-tube taps on tube index 0 are logged as tube1Button, even though neither one
    // opened the store.
    EXPECT_EQ(touches, (std::vector<std::string>{"tube1Button", "tube1Button"}));

    // With units in tube 2, tubes 1 and 2 can both be chosen. Once both are chosen,
    // canMakePurchase is false and no alert appears.
    status->giveRewardAtIndex(2, 2);
    tapTube(1);
    tapTube(2);
    ASSERT_EQ(lab->secondTube(), 2);
    EXPECT_FALSE(lab->canMakePurchase());
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
}

// The whistle holds its first frame until its sound really starts, and runs on from that moment.
TEST_F(LabSceneTest, WhistleKeepsStepWithItsSound)
{
    open();
    runUntilDone(lab->animBlink());
    lab->playAnimation(lab->animBlink());
    double starts = -1;
    // Records the time carried by the queue-started notification, which arrives as a double.
    platform::NotificationCenter::defaultCenter().addObserver(this, AQPlayer::kQueueStartedNotification,
        [&](const platform::Notification& n) {
            if (const double* at = n.objectAs<double>())
                starts = *at;
        });
    double asked = Clock::monotonic();
    // The whistle is asserted, not assumed. With the fixed seed, the pick must be the whistle for
    // the rest of the test to hold.
    lab->playCharacterRandomAnimation(true);
    ASSERT_TRUE(running(lab->animWhistle()));
    RunLoop::main().runUntil([&] { return starts >= 0; }, 2);
    // The observer is removed before the lambda's captured locals go out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    ASSERT_GE(starts, asked);
    EXPECT_FALSE(lab->animWhistle()->waitingForSoundSync());
    // The animation's start time is moved to the moment the sound really started, not the moment
    // it was asked for.
    EXPECT_DOUBLE_EQ(lab->animWhistle()->animationStartTime(), starts);
    RunLoop::main().runUntil([&] { return Clock::monotonic() >= starts + 2.0; }, 5);
    // Two seconds after the sound started, the frame is 21. Timing is measured from `starts`, not
    // from `asked`.
    EXPECT_EQ(lab->animWhistle()->animationTimeFrameNumber(), 21);
    EXPECT_TRUE(lab->audioController()->player()->IsRunning());
}

} // namespace

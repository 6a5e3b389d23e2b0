// The base of the scenes without a voice cycle: its template operations, fingers, idle loop and the
// application's state, on a small scene of tiny frames.
#include "SceneFixture.h"

#include "Classes/Engine/AQSoundPlayer.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Scenes/SimpleAnimationViewController.h"
#include "Classes/Scenes/TouchS.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/TouchInput.h"
#include "Platform/UI/Window.h"

namespace scenes {
namespace {

using platform::Point;
using Animation = std::shared_ptr<SoundAnimation>;

// Provides every template operation but the choice of what plays.
class UnfinishedScene : public SimpleAnimationViewController {
public:
    Animation blink;

protected:
    void initCharacterViews() override { }
    void loadCharacterAnimations() override
    {
        blink = std::make_shared<SoundAnimation>("blink", std::nullopt, true);
        addAnimation(blink);
    }
    void setStartImage() override { }
    void playCharacterRandomAnimation(bool) override { }
    bool canPlayCharacterAnimation(SoundAnimation*) override { return true; }
    bool shouldResetIdleAnimationTimer(SoundAnimation*) override { return false; }
    bool characterAnimationDidFinish(SoundAnimation*) override { return true; }
    void resumeCharacterAnimations() override { }
    void pauseCharacterAnimations() override { }
    void processCharacterTouchWithPoint(Point) override { }
    void touchesInCharacterMoved(platform::Touch*, TouchS*, Point) override { }
    void touchesInCharacterEndedAfterMoved(platform::Touch*, TouchS*, Point) override { }
};

// Notes what the base asks of it.
class SimpleScene : public UnfinishedScene {
public:
    Animation bark; // a sound of its own, which outlasts its frames
    std::vector<std::pair<double, bool>> idleSteps;
    std::vector<std::string> ended;
    std::vector<Point> taps, moves, dragEnds;
    int pauses = 0, resumes = 0;

    using SimpleAnimationViewController::animationDidFinish;

protected:
    void loadCharacterAnimations() override
    {
        UnfinishedScene::loadCharacterAnimations();
        bark = std::make_shared<SoundAnimation>("bark", std::vector<std::string>{"bark"}, true);
        addAnimation(bark);
    }
    void playCharacterRandomAnimation(bool elapsed) override { idleSteps.emplace_back(Clock::monotonic(), elapsed); }
    Animation playCharacterAnimation(const Animation& animation) override { return animation; }
    bool shouldStopPlayingAudioAfterAnimation(SoundAnimation* animation) override { return animation != bark.get(); }
    bool characterAnimationDidFinish(SoundAnimation* animation) override
    {
        ended.push_back(animation->imagesFolderName());
        return true;
    }
    void resumeCharacterAnimations() override { resumes += 1; }
    void pauseCharacterAnimations() override { pauses += 1; }
    void processCharacterTouchWithPoint(Point point) override { taps.push_back(point); }
    void touchesInCharacterMoved(platform::Touch*, TouchS*, Point point) override { moves.push_back(point); }
    void touchesInCharacterEndedAfterMoved(platform::Touch*, TouchS*, Point point) override
    {
        dragEnds.push_back(point);
    }
};

class SimpleSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The voice controller initialises the session at start; the scene only takes it over.
        platform::AudioSession::shared().initialize(
            nullptr, [](void*, uint32_t state) { AudioSessionListener::callDelegate(state); }, nullptr);
        // The bark's sound lasts 4 s, its frames half a second.
        std::unique_ptr<platform::WavWriter> writer;
        ASSERT_EQ(platform::WavWriter::create((bundle / "SoundsTav" / "bark.wav").string(),
                      AQRecorder::GetRecordingAudioFormat(), writer),
            0);
        std::vector<int16_t> sound = tone(4.0, 6000, 25);
        writer->append(sound.data(), sound.size() * sizeof(int16_t));
        writer->finish();
        simple = std::make_shared<SimpleScene>();
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        window->addSubview(simple->view());
    }
    void TearDown() override
    {
        window.reset();
        simple.reset();
        SceneTest::TearDown();
    }
    void after(double seconds) { RunLoop::main().runFor(seconds); }
    platform::TouchInput& fingers() { return window->touchInput(); }
    static void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }

    std::shared_ptr<SimpleScene> simple;
    std::shared_ptr<platform::Window> window;
};

TEST_F(SimpleSceneTest, AnOperationTheSubclassLacksFailsNamingIt)
{
    auto unfinished = std::make_shared<UnfinishedScene>();
    unfinished->view();
    try {
        unfinished->playAnimation(unfinished->blink);
        FAIL() << "no failure";
    } catch (const InternalInconsistencyException& e) {
        EXPECT_STREQ(e.what(), "You must override playCharacterAnimation in a subclass");
    }
    auto bare = std::make_shared<SimpleAnimationViewController>();
    EXPECT_THROW(bare->view(), InternalInconsistencyException);
}

TEST_F(SimpleSceneTest, BuildingTakesTheSessionAndStartsTheIdleLoop)
{
    ASSERT_NE(simple->audioController(), nullptr);
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), simple->audioController());
    ASSERT_NE(simple->myAnimatedView(), nullptr);
    EXPECT_EQ(simple->view()->subviews().front(), simple->myAnimatedView());
    EXPECT_EQ(shownIn(*simple->myAnimatedView()), (Shown{kRest, 0}));
    EXPECT_FALSE(simple->didViewUnload());
    EXPECT_FLOAT_EQ(simple->randomAnimationDelay(), 2.0f);
    EXPECT_GE(simple->idleNextInterval(), 10);
    EXPECT_LE(simple->idleNextInterval(), 24);
    // The resume at the end of building runs the idle step at once.
    ASSERT_EQ(simple->idleSteps.size(), 1u);
    EXPECT_EQ(simple->resumes, 1);
}

// A finger is a tap when it lifts, at the lift position, unless it made a counted move: at least 0.1 s
// after touch-down and more than 25 squared points (truncated) from its start.
TEST_F(SimpleSceneTest, FingersAreTapsWhenTheyLiftUnlessTheyMoved)
{
    struct Move {
        double after;
        Point to;
    };
    struct Row {
        const char* what;
        std::vector<Move> moves;
        Point lift;
        bool tap;
    };
    const Point down{400, 500};
    for (const Row& row : {
             Row{"still, lifted a second later", {{1.0, down}}, {402, 501}, true},
             Row{"25.81 truncates to 25", {{0.15, {405, 500.9}}}, {405, 500.9}, true},
             Row{"26 at exactly 0.1 s", {{0.1, {405, 501}}}, {420, 505}, false},
             Row{"far but too soon", {{0.09, {480, 560}}}, {481, 561}, true},
         }) {
        SCOPED_TRACE(row.what);
        simple->taps.clear();
        simple->moves.clear();
        simple->dragEnds.clear();
        fingers().contactDown(1, down);
        for (const Move& m : row.moves) {
            after(m.after);
            fingers().contactMoved(1, m.to);
        }
        EXPECT_TRUE(simple->taps.empty()) << "nothing is decided before the lift";
        fingers().contactUp(1, row.lift);
        if (row.tap) {
            EXPECT_EQ(simple->taps, std::vector<Point>{row.lift});
            EXPECT_TRUE(simple->moves.empty());
            EXPECT_TRUE(simple->dragEnds.empty());
        } else {
            EXPECT_TRUE(simple->taps.empty());
            EXPECT_EQ(simple->moves.size(), 1u);
            EXPECT_EQ(simple->dragEnds, std::vector<Point>{row.lift});
        }
        EXPECT_TRUE(simple->touchesArray().empty());
    }

    // A finger down across a pause is forgotten: its lift is nothing.
    simple->taps.clear();
    fingers().contactDown(1, down);
    simple->pauseAnimations();
    fingers().contactUp(1, down);
    EXPECT_TRUE(simple->taps.empty());
}

TEST_F(SimpleSceneTest, IdleStepComesTwoSecondsAfterAnEndButNotWhileASoundPlays)
{
    simple->playAnimation(simple->blink);
    RunLoop::main().runUntil([&] { return simple->blink->animationPaused(); }, 5);
    ASSERT_EQ(simple->ended, std::vector<std::string>{"blink"});
    EXPECT_EQ(shownIn(*simple->myAnimatedView()), (Shown{kRest, 0})) << "the still image after an end";
    size_t steps = simple->idleSteps.size();
    after(1.99);
    EXPECT_EQ(simple->idleSteps.size(), steps);
    after(0.02);
    ASSERT_EQ(simple->idleSteps.size(), steps + 1);
    EXPECT_FALSE(simple->idleSteps.back().second) << "the 10 to 24 s interval has not passed";

    // The bark's sound outlasts its frames: the idle step waits for nobody and is skipped.
    simple->playAnimation(simple->bark);
    RunLoop::main().runUntil([&] { return simple->bark->animationPaused(); }, 5);
    ASSERT_TRUE(simple->audioController()->player()->IsRunning());
    after(2.5);
    EXPECT_EQ(simple->idleSteps.size(), steps + 1);

    // The end of an animation that another has replaced is no end.
    simple->playAnimation(simple->blink);
    simple->animationDidFinish(simple->bark.get());
    EXPECT_EQ(simple->ended.size(), 2u);
}

TEST_F(SimpleSceneTest, ASceneStaysPausedAcrossSleepWhenItWasPausedBefore)
{
    // Running: resigning pauses it, becoming active resumes it.
    post(platform::Application::kWillResignActiveNotification);
    EXPECT_TRUE(simple->animationsPaused());
    EXPECT_EQ(simple->pauses, 1);
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(simple->animationsPaused());
    EXPECT_EQ(simple->resumes, 2);

    // A resume while inactive waits for the app to become active.
    post(platform::Application::kWillResignActiveNotification);
    simple->resumeAnimations();
    EXPECT_TRUE(simple->animationsPaused());
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(simple->animationsPaused());

    // Paused before resigning: still paused after.
    simple->pauseAnimations();
    post(platform::Application::kWillResignActiveNotification);
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(simple->animationsPaused());
    EXPECT_EQ(simple->currAnimation(), nullptr);
}

} // namespace
} // namespace scenes

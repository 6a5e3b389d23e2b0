#include "SceneFixture.h"

#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Scenes/TouchS.h"
#include "Platform/UI/TouchInput.h"
#include "Platform/UI/Window.h"

namespace scenes {
namespace {

using platform::Point;

// A character that notes every tap and drag the base reports, and plays the blink on each drag report
// through the re-arming helper.
class TouchScene : public TestScene {
public:
    struct Drag {
        double time;
        Point start;
        Point point;
    };
    std::vector<std::pair<double, Point>> taps;
    std::vector<Drag> moves;
    std::vector<Drag> ends;
    bool playOnDrag = false;

protected:
    void processCharacterTouchWithPoint(Point point) override { taps.emplace_back(Clock::monotonic(), point); }
    void touchesInCharacterMoved(platform::Touch*, TouchS* touchTs, Point point) override
    {
        moves.push_back({Clock::monotonic(), touchTs->startPoint(), point});
        if (playOnDrag)
            playAnimtionWithTouchS(blink, touchTs, point);
    }
    void touchesInCharacterEndedAfterMoved(platform::Touch*, TouchS* touchTs, Point point) override
    {
        ends.push_back({Clock::monotonic(), touchTs->startPoint(), point});
    }
};

class TouchTrackingTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        made = MimbletViewController::create<TouchScene>();
        start(made);
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        window->addSubview(scene->view());
    }
    void TearDown() override
    {
        window.reset();
        made.reset();
        SceneTest::TearDown();
    }

    platform::TouchInput& fingers() { return window->touchInput(); }
    void after(double seconds) { RunLoop::main().runFor(seconds); }

    std::shared_ptr<TouchScene> made;
    std::shared_ptr<platform::Window> window;
};

// A finger that stays still is a tap at its start point, decided 0.2 s after it went down while it is
// still down; its lift then reports nothing more.
TEST_F(TouchTrackingTest, AStillFingerIsATapAfterAFifthOfASecond)
{
    fingers().contactDown(1, {400, 500});
    ASSERT_EQ(made->touchesArray().size(), 1u);
    EXPECT_EQ(made->touchesArray()[0]->startPoint(), (Point{400, 500}));
    after(0.19);
    EXPECT_TRUE(made->taps.empty());
    after(0.02);
    ASSERT_EQ(made->taps.size(), 1u);
    EXPECT_EQ(made->taps[0].second, (Point{400, 500}));
    EXPECT_TRUE(made->touchesArray().empty());
    after(1.0);
    fingers().contactUp(1, {402, 501});
    EXPECT_EQ(made->taps.size(), 1u);
    EXPECT_TRUE(made->ends.empty());
}

// A finger that moves far within its first 0.1 s and lifts before then is a tap at its lift location,
// and the decision that follows finds nothing.
TEST_F(TouchTrackingTest, AQuickLiftIsATapWhereTheFingerLifts)
{
    fingers().contactDown(1, {300, 500});
    after(0.05);
    fingers().contactMoved(1, {360, 500});
    after(0.03);
    fingers().contactUp(1, {370, 510});
    ASSERT_EQ(made->taps.size(), 1u);
    EXPECT_EQ(made->taps[0].second, (Point{370, 510}));
    EXPECT_TRUE(made->moves.empty());
    after(0.5);
    EXPECT_EQ(made->taps.size(), 1u);
}

// Two fingers down 0.15 s apart, both still: the first decision takes both (the younger first), the
// second finds nothing.
TEST_F(TouchTrackingTest, TwoStillFingersAreTwoTapsAtTheFirstDecision)
{
    fingers().contactDown(1, {300, 500});
    after(0.15);
    fingers().contactDown(2, {450, 600});
    after(0.06);
    ASSERT_EQ(made->taps.size(), 2u);
    EXPECT_EQ(made->taps[0].second, (Point{450, 600}));
    EXPECT_EQ(made->taps[1].second, (Point{300, 500}));
    after(0.2);
    EXPECT_EQ(made->taps.size(), 2u);
    fingers().contactUp(1, {300, 500});
    fingers().contactUp(2, {450, 600});
    EXPECT_EQ(made->taps.size(), 2u);
}

// A drag counts once the finger is 0.1 s old and more than 25 squared points from its start; it is
// reported at each move and at its lift, with its start point, so the character sees its direction.
TEST_F(TouchTrackingTest, ADragIsReportedWithItsDirectionAndItsEnd)
{
    fingers().contactDown(1, {400, 500});
    after(0.12);
    fingers().contactMoved(1, {405, 500});
    EXPECT_TRUE(made->moves.empty()) << "25 is not a move";
    fingers().contactMoved(1, {395, 499});
    ASSERT_EQ(made->moves.size(), 1u) << "26 is";
    EXPECT_LT(made->moves[0].point.x, made->moves[0].start.x) << "moving left";
    after(0.05);
    fingers().contactMoved(1, {380, 498});
    after(0.5);
    EXPECT_TRUE(made->taps.empty()) << "a moved finger is never a tap";
    fingers().contactUp(1, {370, 497});
    ASSERT_EQ(made->moves.size(), 2u);
    ASSERT_EQ(made->ends.size(), 1u);
    EXPECT_EQ(made->ends[0].point, (Point{370, 497}));
    EXPECT_EQ(made->ends[0].start, (Point{400, 500}));
    EXPECT_TRUE(made->touchesArray().empty());
    EXPECT_TRUE(made->taps.empty());

    // Two fingers at once drag independently, each from its own start.
    made->moves.clear();
    fingers().contactDown(2, {200, 500});
    fingers().contactDown(3, {500, 500});
    after(0.15);
    fingers().contactMoved(2, {160, 500});
    fingers().contactMoved(3, {540, 500});
    ASSERT_EQ(made->moves.size(), 2u);
    EXPECT_EQ(made->moves[0].start, (Point{200, 500}));
    EXPECT_LT(made->moves[0].point.x, made->moves[0].start.x);
    EXPECT_EQ(made->moves[1].start, (Point{500, 500}));
    EXPECT_GT(made->moves[1].point.x, made->moves[1].start.x);
    fingers().contactUp(3, {545, 500});
    fingers().contactUp(2, {150, 500});
    ASSERT_EQ(made->ends.size(), 3u);
    EXPECT_EQ(made->ends[1].start, (Point{500, 500}));
    EXPECT_EQ(made->ends[2].start, (Point{200, 500}));
}

TEST_F(TouchTrackingTest, SquaredDistanceThreshold)
{
    struct Row {
        Point a, b;
        float squared;
        bool move;
    };
    const Row rows[] = {
        {{0, 0}, {5, 0}, 25.0f, false},
        {{0, 0}, {5, 0.9}, 25.81f, false},
        {{0, 0}, {5, 1}, 26.0f, true},
        {{10, 10}, {7, 6}, 25.0f, false},
    };
    for (const Row& row : rows) {
        float d = MimbletViewController::pointDistanceSquared(row.a, row.b);
        EXPECT_NEAR(d, row.squared, 1e-4);
        EXPECT_EQ(int(d) > MimbletViewController::kMoveMinimumDistanceSquared, row.move);
    }
}

// A long drag plays on every second report, each measured from where the last one left off.
TEST_F(TouchTrackingTest, ALongDragReArmsBetweenPlays)
{
    made->playOnDrag = true;
    fingers().contactDown(1, {400, 500});
    after(0.12);
    for (int i = 1; i <= 4; ++i) {
        fingers().contactMoved(1, {400.0 + 10 * i, 500});
        after(0.01);
    }
    ASSERT_EQ(made->moves.size(), 4u);
    EXPECT_EQ(made->moves[1].start, (Point{400, 500}));
    EXPECT_EQ(made->moves[2].start, (Point{420, 500})) << "re-armed at the second report";
    std::vector<std::string> folders = made->playedFolders();
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "blink"), 2);
    fingers().contactUp(1, {440, 500});
}

// A contact cancelled by the system is dropped: no tap, no drag end.
TEST_F(TouchTrackingTest, ACancelledTouchIsDropped)
{
    fingers().contactDown(1, {400, 500});
    after(0.12);
    fingers().contactMoved(1, {450, 500});
    fingers().contactDown(2, {300, 300});
    fingers().contactCancelled(2);
    fingers().cancelAll();
    EXPECT_TRUE(made->touchesArray().empty());
    after(0.5);
    EXPECT_TRUE(made->taps.empty());
    EXPECT_TRUE(made->ends.empty());
}

// During a replay a drag marks the finger as moved but reports nothing; its lift still ends the drag.
TEST_F(TouchTrackingTest, DragsDuringAReplayReportOnlyTheirEnd)
{
    auto replay = std::make_shared<RecordingAnimation>(AnimRecording::sharedRecording());
    made->setRecAnimation(replay);
    replay->setAnimationPaused(false);
    fingers().contactDown(1, {400, 500});
    after(0.12);
    fingers().contactMoved(1, {450, 500});
    EXPECT_TRUE(made->moves.empty());
    ASSERT_EQ(made->touchesArray().size(), 1u);
    EXPECT_TRUE(made->touchesArray()[0]->didMove());
    fingers().contactUp(1, {460, 500});
    EXPECT_EQ(made->ends.size(), 1u);
    EXPECT_TRUE(made->taps.empty());
    replay->setAnimationPaused(true);
}

// A touch on the ad container counts as one on the character, and its lift restores the container.
TEST_F(TouchTrackingTest, TheAdContainerRestoresItsFrameAndPassesTouches)
{
    const platform::Rect frame = made->adParentView()->frame();
    fingers().contactDown(1, {300, 50});
    made->adParentView()->setFrame(platform::Rect(0, 0, 768, 300));
    after(0.05);
    fingers().contactUp(1, {310, 60});
    EXPECT_EQ(made->adParentView()->frame(), frame);
    ASSERT_EQ(made->taps.size(), 1u);
    EXPECT_EQ(made->taps[0].second, (Point{310, 60}));
}

// The list is emptied when a 51st finger is already on it, by a pause, and by a decision while paused.
TEST_F(TouchTrackingTest, TheListIsEmptiedWhenFullOrPaused)
{
    for (uint64_t key = 1; key <= 51; ++key)
        fingers().contactDown(key, {100.0 + double(key), 500});
    EXPECT_EQ(made->touchesArray().size(), 51u);
    fingers().contactDown(52, {200, 700});
    ASSERT_EQ(made->touchesArray().size(), 1u);
    EXPECT_EQ(made->touchesArray()[0]->startPoint(), (Point{200, 700}));
    fingers().cancelAll();

    fingers().contactDown(60, {300, 500});
    made->pauseAnimations();
    EXPECT_TRUE(made->touchesArray().empty());
    EXPECT_FALSE(pending("checkIfHitTouch"));
    // A finger that goes down while the scene is paused is dropped by its decision, not tapped.
    fingers().contactDown(61, {320, 500});
    EXPECT_EQ(made->touchesArray().size(), 1u);
    after(0.25);
    EXPECT_TRUE(made->touchesArray().empty());
    EXPECT_TRUE(made->taps.empty());
    fingers().cancelAll();
}

// The zone test counts the frame's edges in; TouchS follows its finger only while that finger lives.
TEST_F(TouchTrackingTest, ZonesAndIdentity)
{
    auto zone = std::make_shared<platform::View>(platform::Rect(100, 200, 50, 40));
    fingers().contactDown(1, {150, 240});
    fingers().contactDown(2, {151, 240});
    std::shared_ptr<platform::Touch> edge = fingers().touchForKey(1);
    std::shared_ptr<platform::Touch> outside = fingers().touchForKey(2);
    EXPECT_TRUE(made->isTouchInView(zone.get(), edge.get()));
    EXPECT_FALSE(made->isTouchInView(zone.get(), outside.get()));
    EXPECT_FLOAT_EQ(made->touchDistanceSquared(edge.get(), outside.get()), 1.0f);
    EXPECT_EQ(made->getTouchByUITouch(edge.get()), made->touchesArray()[0].get());

    TouchS entry;
    {
        auto gone = std::make_shared<platform::Touch>(nullptr, Point{}, 0);
        entry.setOrigTouch(gone);
        EXPECT_TRUE(entry.follows(gone.get()));
    }
    EXPECT_EQ(entry.origTouch(), nullptr);
    EXPECT_FALSE(entry.follows(nullptr));
    fingers().cancelAll();
}

} // namespace
} // namespace scenes

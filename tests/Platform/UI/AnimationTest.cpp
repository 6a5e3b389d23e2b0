/*
 * Tests ViewAnimation on views in the fixture's window by advancing RunLoop::main() with runFor
 * and reading each view between steps. The animations block sets end values, the view keeps its
 * start values until time passes, and the completion runs once, told whether the animation
 * finished.
 */
#include "UiFixture.h"

#include "Platform/UI/ViewAnimation.h"

using namespace platform;

namespace {

using AnimationTest = UiFixture;

TEST_F(AnimationTest, ReachesItsEndValueAndCallsItsCompletionOnce)
{
    auto button = std::make_shared<View>(Rect(0, 0, 100, 100));
    window->addSubview(button);
    button->setAlpha(0.1f);
    std::vector<bool> completions;
    ViewAnimation::Options o;
    o.duration = 1.0;
    o.delay = 0.5;
    o.curve = AnimationCurve::Linear;
    ViewAnimation::animate(
        o,
        [&] {
            button->setAlpha(1.0f);
            button->setFrame(Rect(100, 0, 100, 100));
        },
        [&](bool finished) { completions.push_back(finished); });
    EXPECT_FLOAT_EQ(button->alpha(), 0.1f); // starts from where it was
    EXPECT_TRUE(ViewAnimation::isAnimating(*button));
    RunLoop::main().runFor(0.4);
    EXPECT_FLOAT_EQ(button->alpha(), 0.1f); // still waiting out the delay
    RunLoop::main().runFor(0.6);
    // A 0.5 s delay, then a linear 1 s run: at 1.0 s the run is half done, so alpha is 0.1 + 0.5 ×
    // 0.9 = 0.55 and x is 50.
    EXPECT_NEAR(button->alpha(), 0.55, 0.02);
    EXPECT_NEAR(button->frame().minX(), 50, 2);
    RunLoop::main().runFor(0.6);
    EXPECT_FLOAT_EQ(button->alpha(), 1.0f);
    EXPECT_EQ(button->frame(), Rect(100, 0, 100, 100));
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_FALSE(ViewAnimation::isAnimating(*button));
    // More time brings no second completion.
    RunLoop::main().runFor(2.0);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AnimationTest, ALaterAnimationTakesTheViewOver)
{
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    std::vector<std::string> calls;
    ViewAnimation::animate(
        1.0, [&] { v->setAlpha(0); }, [&](bool f) { calls.push_back(f ? "first done" : "first cut"); });
    RunLoop::main().runFor(0.5);
    ViewAnimation::animate(
        0.2, [&] { v->setAlpha(1); }, [&](bool f) { calls.push_back(f ? "second done" : "second cut"); });
    // A new animation on the view calls the earlier one's completion at once with false.
    EXPECT_EQ(calls, std::vector<std::string>{"first cut"});
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first cut", "second done"}));
    EXPECT_FLOAT_EQ(v->alpha(), 1.0f);
}

TEST_F(AnimationTest, NothingToAnimateStillCompletesOnce)
{
    std::vector<bool> calls;
    ViewAnimation::animate(
        0.3, [] {}, [&](bool f) { calls.push_back(f); });
    // The completion comes on a later turn of the loop, never inside animate.
    EXPECT_TRUE(calls.empty());
    RunLoop::main().runFor(0.01);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

TEST_F(AnimationTest, FlipTransitionChangesAtOnceAndTurnsTheViewOverHalfASecond)
{
    auto v = std::make_shared<View>(Rect(0, 0, 50, 50));
    window->addSubview(v);
    int done = 0;
    ViewAnimation::transition(
        *v, ViewTransition::FlipFromLeft, 0.5, AnimationCurve::EaseInOut,
        [&] { v->setBackgroundColor(Color::white()); }, [&](bool f) { done += f; });
    // The block's change shows at once; only the turn is animated.
    EXPECT_EQ(v->backgroundColor(), Color::white());
    RunLoop::main().runFor(0.25);
    // At the midpoint of the flip the view is edge-on, so scaleX is near zero.
    EXPECT_LT(v->transform().scaleX, 0.1); // edge-on half way
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(v->transform(), Transform::identity());
    EXPECT_EQ(done, 1);
}

TEST(AnimationCurveTest, CurvesRunFromZeroToOne)
{
    for (auto c :
        {AnimationCurve::EaseInOut, AnimationCurve::EaseIn, AnimationCurve::EaseOut, AnimationCurve::Linear}) {
        EXPECT_DOUBLE_EQ(ViewAnimation::ease(c, 0), 0);
        EXPECT_DOUBLE_EQ(ViewAnimation::ease(c, 1), 1);
        // ease clamps progress above 1 to 1 and never decreases; EaseInOut passes 0.5 at half way,
        // and EaseIn is still below it there.
        EXPECT_DOUBLE_EQ(ViewAnimation::ease(c, 2), 1);
        EXPECT_LE(ViewAnimation::ease(c, 0.3), ViewAnimation::ease(c, 0.6));
    }
    EXPECT_DOUBLE_EQ(ViewAnimation::ease(AnimationCurve::EaseInOut, 0.5), 0.5);
    EXPECT_LT(ViewAnimation::ease(AnimationCurve::EaseIn, 0.5), 0.5);
}

} // namespace

/*
 * Tests the punch animations on the shared animation-variants fixture, with time advanced by
 * running the main run loop. The owner records finish times and sounds. A punch less than 1.5 s
 * after the previous one adds to the count. A later punch cycles the count through 0 to 3. A count
 * of 3 plays the long knockout sequence with extra sounds. A light punch plays its frames out and
 * back. addToPunchCount clamps the count and stamps the punch time only on additions.
 * KrallPunchAnimation, created alongside, is checked for the same counts.
 */
#include "AnimationVariantsFixture.h"

#include "Classes/Engine/KrallPunchAnimation.h"
#include "Classes/Engine/PunchAnimation.h"

#include <algorithm>

using namespace variants_test;
using platform::Clock;
using platform::RunLoop;

namespace {

class PunchAnimationTest : public AnimationVariantsTest {
protected:
    std::shared_ptr<PunchAnimation> punch()
    {
        makeFolder("punch", 24);
        makeSounds({"punch01", "fall", "p_stars2s"});
        return adopt(PunchAnimation::animationWithFolder("punch", std::vector<std::string>{"punch01"}));
    }
};

// Both punch animations count a series the same way: punches less than 1.5 s apart add up, a later one
// goes round 0 to 3.
TEST_F(PunchAnimationTest, PunchesInQuickSuccessionAddUp)
{
    struct Step {
        double after; // seconds since the previous punch
        int32_t count;
    };
    // Traced: 1.0 s gaps give 1, 2, 3; the 1.25 and 0.25 gaps stay in the series, giving 4 and 5.
    // The gap of exactly 1.5 s is not less than 1.5, so (5 + 1) mod 4 = 2; then 3, (3 + 1) mod 4 =
    // 0, and 1.
    const std::vector<Step> steps{
        {1.0, 1},
        {1.0, 2},
        {1.0, 3},
        {1.25, 4},
        {0.25, 5},
        {1.5, 2},
        {3.0, 3},
        {2.0, 0},
        {9.0, 1},
    };
    auto animation = punch();
    makeFolder("krall", 4);
    auto krall = adopt(KrallPunchAnimation::animationWithFolder("krall", std::nullopt));
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.after << " s later");
        RunLoop::main().runFor(step.after);
        animation->play(view.get());
        EXPECT_EQ(animation->punchCount(), step.count);
        EXPECT_EQ(animation->lastPunchTime(), Clock::monotonic());
        EXPECT_EQ(krall->nextPunchCount(), step.count);
        EXPECT_EQ(krall->punchCount(), step.count);
    }
}

TEST_F(PunchAnimationTest, TheCounterOfTheOwnerStartsItsSeriesAtCreation)
{
    RunLoop::main().runFor(10.0);
    makeFolder("krall", 4);
    auto krall = adopt(KrallPunchAnimation::animationWithFolder("krall", std::nullopt));
    krall->setPunchCount(3);
    RunLoop::main().runFor(1.0);
    // The second punch comes 1.0 s after creation, within the 1.5 s window that creation opens, so
    // 3 continues to 4 instead of cycling; the 10 s before creation does not matter.
    EXPECT_EQ(krall->nextPunchCount(), 4);
}

TEST_F(PunchAnimationTest, AddingPunches)
{
    struct Step {
        int32_t add;
        int32_t count;
        bool stamped;
    };
    // The count stays within 0 to 100 (203 and INT32_MAX both give 100), and only positive
    // additions stamp the punch time.
    const std::vector<Step> steps{
        {3, 3, true},
        {200, 100, true},
        {-3, 1, false},
        {-5, 0, false},
        {0, 0, false},
        {1, 1, true},
        {0, 1, false},
        {INT32_MAX, 100, true},
        {INT32_MIN, 0, false},
    };
    auto animation = punch();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.add);
        RunLoop::main().runFor(2.0);
        double before = animation->lastPunchTime();
        animation->addToPunchCount(step.add);
        EXPECT_EQ(animation->punchCount(), step.count);
        EXPECT_EQ(animation->lastPunchTime(), step.stamped ? Clock::monotonic() : before);
    }

    // Added punches are a series the next punch belongs to.
    animation->addToPunchCount(3);
    RunLoop::main().runFor(1.0);
    animation->play(view.get());
    EXPECT_EQ(animation->punchCount(), 4);
}

TEST_F(PunchAnimationTest, ALightPunchGoesOutAndBack)
{
    auto animation = punch();
    animation->play(view.get());
    ASSERT_EQ(animation->punchCount(), 1);
    std::vector<int> back = range(0, 7);
    std::reverse(back.begin(), back.end());
    // Frames 1 to 7, frame 7 held once more, then 6 down to 0: fifteen frames at 0.1 s, with a
    // sixteenth step to finish at 1.6 s.
    EXPECT_EQ(framesUntilFinished(), concat({range(1, 8), {7}, back}));
    ASSERT_EQ(owner.finished.size(), 1u);
    EXPECT_NEAR(owner.finished[0], 1.6, 1e-9) << "the step after frame 0 ends the pass";
    // The punch sound comes with the first frame; passing frame 0 on the way back starts none.
    ASSERT_EQ(owner.sounds.size(), 1u);
    EXPECT_EQ(owner.sounds[0].name, "punch01");
    EXPECT_NEAR(owner.sounds[0].time, 0.0, 1e-9);
}

TEST_F(PunchAnimationTest, TheThirdPunchInARowKnocksOut)
{
    auto animation = punch();
    animation->play(view.get());
    RunLoop::main().runFor(0.5);
    animation->play(view.get());
    RunLoop::main().runFor(0.5);
    // Drops the sounds of the first two punches so that only the third punch's sounds are counted.
    owner.sounds.clear();
    animation->play(view.get());
    ASSERT_EQ(animation->punchCount(), 3);
    EXPECT_EQ(framesUntilFinished(), range(1, 24));
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"punch01", "fall", "p_stars2s"}));
    ASSERT_EQ(owner.sounds.size(), 3u);
    // The fall sound plays 14 frames after the punch sound, which came with frame 1, so 1.4 s; the
    // stars sound follows at 19 frames, 1.9 s.
    EXPECT_NEAR(owner.sounds[1].time - owner.sounds[0].time, 1.4, 1e-9) << "with frame 15";
    EXPECT_NEAR(owner.sounds[2].time - owner.sounds[0].time, 1.9, 1e-9) << "with frame 20";
}

} // namespace

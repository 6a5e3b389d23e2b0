#include "AnimationVariantsFixture.h"

#include "Classes/Engine/SwingingAnimation.h"

#include <algorithm>

using namespace variants_test;
using platform::Clock;
using platform::RunLoop;

namespace {

class SwingingAnimationTest : public AnimationVariantsTest {
protected:
    // The picture: 25 angle frames plus a rest frame appended, as its owner sets it up.
    std::shared_ptr<SwingingAnimation> picture()
    {
        makeFolder("picture_swing", 25);
        auto animation = adopt(SwingingAnimation::animationWithFolder("picture_swing", std::nullopt));
        animation->extendAnimationAtEndWithFrameAndCount(animation->images()[12], 1);
        return animation;
    }

    // Holds the picture at `position` for a tick, lets it go and answers the frames it swings through and
    // how long the swing lasted from the release until the finish report.
    std::pair<std::vector<int>, double> holdAndRelease(SwingingAnimation& animation, int32_t position)
    {
        animation.setStartSwinging(false);
        animation.setStartPosition(position);
        animation.play(view.get());
        RunLoop::main().runFor(0.1);
        animation.setStartSwinging(true);
        double released = Clock::monotonic();
        std::vector<int> frames = framesUntilFinished(400);
        frames.erase(frames.begin());
        return {frames, owner.finished.empty() ? -1.0 : owner.finished.back() - released};
    }
};

TEST_F(SwingingAnimationTest, AnglesToFrames)
{
    const std::vector<std::pair<int32_t, int32_t>> table{
        {-1000, 0},
        {-66, 0},
        {-65, 1},
        {-56, 1},
        {-55, 2},
        {-46, 2},
        {-45, 3},
        {-36, 3},
        {-35, 4},
        {-26, 4},
        {-25, 5},
        {-16, 5},
        {-15, 6},
        {-11, 6},
        {-10, 7},
        {-6, 7},
        {-5, 8},
        {-4, 9},
        {-3, 9},
        {-2, 10},
        {-1, 11},
        {0, 12},
        {1, 13},
        {2, 14},
        {3, 14},
        {4, 15},
        {5, 16},
        {9, 16},
        {10, 17},
        {14, 17},
        {15, 18},
        {24, 18},
        {25, 19},
        {34, 19},
        {35, 20},
        {44, 20},
        {45, 21},
        {54, 21},
        {55, 22},
        {64, 22},
        {65, 23},
        {74, 23},
        {75, 24},
        {1000, 24},
    };
    for (auto [angle, frame] : table)
        EXPECT_EQ(SwingingAnimation::getRealFrame(angle), frame) << "angle " << angle;
}

TEST_F(SwingingAnimationTest, AHeldPictureFollowsTheFinger)
{
    auto animation = picture();
    animation->setStartPosition(40);
    animation->play(view.get());
    EXPECT_EQ(shown(), 20);
    EXPECT_EQ(timeline(5), std::vector<int>(5, 20)) << "held: the same angle on every tick";

    // Each move plays it again at the new angle, clamped to the picture's reach.
    animation->setStartPosition(-3);
    animation->play(view.get());
    EXPECT_EQ(shown(), 9);
    animation->setStartPosition(-500);
    animation->play(view.get());
    EXPECT_EQ(animation->startPosition(), -75);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(owner.finished.empty());
}

TEST_F(SwingingAnimationTest, ALetGoPictureSwingsAndDiesOut)
{
    struct Case {
        int32_t position;
        int firstFrame;
        double minSeconds, maxSeconds;
    };
    // From the far right about 7 s; from a small angle about 2 s; from the centre at the first swinging frame.
    const std::vector<Case> cases{
        {75, 22, 6.0, 7.5},
        {-75, 1, 6.0, 7.5},
        {3, 14, 1.5, 2.5},
        {0, -1, 0.15, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        owner = ScriptedOwner();
        auto animation = picture();
        auto [frames, seconds] = holdAndRelease(*animation, c.position);
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        if (c.firstFrame < 0) {
            EXPECT_TRUE(frames.empty());
            continue;
        }
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front(), c.firstFrame);
        // It swings to both sides of the rest frame and comes to rest near it.
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](int f) { return f < 12; }));
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](int f) { return f > 12; }));
        EXPECT_LE(std::abs(frames.back() - 12), 1);
    }
}

TEST_F(SwingingAnimationTest, GrabbedMidSwingAndLetGoNearTheCentreItStillStops)
{
    for (int32_t position : {0, 1, 5}) {
        SCOPED_TRACE(position);
        owner = ScriptedOwner();
        auto animation = picture();
        animation->setStartPosition(75);
        animation->play(view.get());
        RunLoop::main().runFor(0.1);
        animation->setStartSwinging(true);
        RunLoop::main().runFor(0.35);
        ASSERT_TRUE(owner.finished.empty());
        // Grabbed while swinging wide, then let go close to the centre.
        auto [frames, seconds] = holdAndRelease(*animation, position);
        EXPECT_GE(seconds, 0.0) << "the swing never ended";
        EXPECT_LE(seconds, 2.5);
    }
}

} // namespace

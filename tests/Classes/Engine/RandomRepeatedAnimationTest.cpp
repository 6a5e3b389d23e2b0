/*
 * Tests RandomRepeatedAnimation on the animation-variants fixture, at 0.1 s per frame. The
 * animation plays up to its repeat end frame, then loops back to the repeat start frame. The
 * number of passes is the minimum plus a draw below the variable count. Afterwards it plays on to
 * the last frame. Sounds are picked from a start set at the start-sound frame, a repeat set on
 * each arrival at the repeat-sound frame, and an end set at the end-sound frame. seedForDraw fixes
 * the draw so the loop count can be checked.
 */
#include "AnimationVariantsFixture.h"

#include "Classes/Engine/RandomRepeatedAnimation.h"

#include <algorithm>

using namespace variants_test;
using platform::RunLoop;

namespace {

class RandomRepeatedAnimationTest : public AnimationVariantsTest {
protected:
    // The bottle: frames 29 to 31 loop 3 to 6 times in all; a start sound at frame 6, a loop sound on every
    // arrival at frame 29, an end sound at frame 32.
    std::shared_ptr<RandomRepeatedAnimation> bottle()
    {
        makeFolder("bottle", 40);
        makeSounds({"bottleStart01", "bottleRepeat01", "bottleRepeat02", "bottleEnd01"});
        auto animation = adopt(
            RandomRepeatedAnimation::animationWithFolder("bottle", std::vector<std::string>{"bottleStart01"},
                std::vector<std::string>{"bottleRepeat01", "bottleRepeat02"}, std::vector<std::string>{"bottleEnd01"}));
        animation->setRepeatStartFrame(29);
        animation->setRepeatEndFrame(31);
        animation->setSoundFrameStart(6);
        animation->setRepeateSoundFrameStart(29);
        animation->setEndedSoundFrameStart(32);
        animation->setVariableRepeatCount(4);
        animation->setMinRepeatCount(3);
        return animation;
    }
};

TEST_F(RandomRepeatedAnimationTest, CreatedWithoutAStartSoundFrame)
{
    makeFolder("can", 2);
    auto animation = RandomRepeatedAnimation::animationWithFolder("can", std::nullopt);
    // Without start sounds, the start-sound frame is -1.
    EXPECT_EQ(animation->soundFrameStart(), -1);
}

TEST_F(RandomRepeatedAnimationTest, TheBottleLoopShowsThreeToSixTimes)
{
    // With a variable count of 4, draws 0 to 3 give 3 to 6 passes over the minimum of 3.
    for (uint32_t draw = 0; draw < 4; ++draw) {
        SCOPED_TRACE(draw);
        // A fresh owner each round, so sounds and finish times from the previous round do not
        // count.
        owner = ScriptedOwner();
        auto animation = bottle();
        seedForDraw(4, draw);
        animation->play(view.get());
        int times = 3 + static_cast<int>(draw);
        // Frames 0 to 28, then 29 to 31 once per pass, then 32 to 39.
        std::vector<std::vector<int>> parts{range(0, 29)};
        for (int i = 0; i < times; ++i)
            parts.push_back(range(29, 32));
        parts.push_back(range(32, 40));
        std::vector<int> expected;
        for (const auto& part : parts)
            expected.insert(expected.end(), part.begin(), part.end());
        EXPECT_EQ(framesUntilFinished(), expected);

        // The start sound is asked for twice at its frame (by the clock and by the loop); the player keeps
        // the later one.
        std::vector<std::string> names = soundNames();
        // Two start sounds, one repeat sound per pass, and one end sound.
        ASSERT_EQ(names.size(), static_cast<size_t>(2 + times + 1));
        EXPECT_EQ(names[0], "bottleStart01");
        EXPECT_EQ(names[1], "bottleStart01");
        EXPECT_NEAR(owner.sounds[1].time - owner.sounds[0].time, 0.0, 1e-9);
        for (int i = 0; i < times; ++i)
            EXPECT_TRUE(names[2 + i] == "bottleRepeat01" || names[2 + i] == "bottleRepeat02") << names[2 + i];
        EXPECT_EQ(names.back(), "bottleEnd01");
        // The end sound comes at frame 32, plus 3 frames for each extra pass, minus the start at
        // frame 6; for 3 passes this is (32 + 6 - 6) * 0.1 = 3.2 s.
        EXPECT_NEAR(owner.sounds.back().time - owner.sounds[0].time, (32 + 3 * (times - 1) - 6) * 0.1, 1e-9);
    }
}

TEST_F(RandomRepeatedAnimationTest, NoVariablePartLoopsTheMinimum)
{
    struct Case {
        int32_t minimum;
        int32_t variable;
        int loops;
    };
    // A minimum of 0 still shows the loop once, and a variable count of 1 adds no pass here.
    for (const Case& c : std::vector<Case>{{2, 0, 2}, {1, 0, 1}, {0, 0, 1}, {1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.minimum << " + " << c.variable);
        owner = ScriptedOwner();
        auto animation = bottle();
        animation->setMinRepeatCount(c.minimum);
        animation->setVariableRepeatCount(c.variable);
        animation->play(view.get());
        std::vector<int> frames = framesUntilFinished();
        // Frame 30 appears once in each pass, so counting it counts the passes.
        EXPECT_EQ(std::count(frames.begin(), frames.end(), 30), c.loops);
        // The 40 frames of a single pass, plus 3 for each further pass.
        EXPECT_EQ(frames.size(), static_cast<size_t>(40 + 3 * (c.loops - 1)));
    }
}

TEST_F(RandomRepeatedAnimationTest, EmptySoundSetsPlayNothing)
{
    makeFolder("can", 12);
    auto animation = adopt(RandomRepeatedAnimation::animationWithFolder("can", std::nullopt));
    animation->setSoundFrameStart(1);
    animation->setRepeatStartFrame(4);
    animation->setRepeatEndFrame(6);
    animation->setRepeateSoundFrameStart(4);
    animation->setEndedSoundFrameStart(7);
    animation->setMinRepeatCount(2);
    animation->play(view.get());
    // Frames 0 to 6, then back to 4 for the second pass and on to 11; the sound frames are set but
    // the sets are empty, so no sound plays.
    EXPECT_EQ(framesUntilFinished(), concat({range(0, 7), range(4, 12)}));
    EXPECT_TRUE(owner.sounds.empty());
}

} // namespace

#include "AnimationVariantsFixture.h"

#include "Classes/Engine/CymbalAnimation.h"
#include "Classes/Engine/FartAnimation.h"

using namespace variants_test;
using platform::RunLoop;

namespace {

using CymbalAnimationTest = AnimationVariantsTest;

// The clash comes at frame 2 (besides the sound every animation starts with); played again before its end,
// the cymbals show frame 9 and clash again from frame 2.
TEST_F(CymbalAnimationTest, AReplayClashesAgainFromFrameTwo)
{
    const std::vector<ReplayCase> cases{
        {"first play", -1, range(0, 14), {0.0, 0.2}},
        {"replayed after its first frame", 0.0, concat({{9}, range(2, 14)}), {0.0, 0.1}},
        {"replayed in the middle", 0.45, concat({{9}, range(2, 14)}), {0.0, 0.1}},
        {"replayed with one frame to go", 1.25, concat({{9}, range(2, 14)}), {0.0, 0.1}},
        {"replayed while its last frame shows", 1.35, range(0, 14), {0.0, 0.2}},
        {"replayed after it ended", 3.0, range(0, 14), {0.0, 0.2}},
    };
    makeFolder("cymbals", 14);
    makeSounds({"cymbal01"});
    for (const ReplayCase& c : cases) {
        auto animation = CymbalAnimation::animationWithFolder("cymbals", std::vector<std::string>{"cymbal01"});
        expectReplay(*adopt(animation), c);
    }
}

TEST_F(CymbalAnimationTest, TheLongFartHoldsItsMiddleFrames)
{
    struct Case {
        uint32_t draw; // the sound drawn for the play
        std::vector<int> frames;
    };
    std::vector<int> held;
    for (int i = 0; i < 6; ++i)
        held.insert(held.end(), {4, 5});
    const std::vector<Case> cases{
        {0, range(0, 12)},
        {1, range(0, 12)},
        {2, concat({range(0, 4), held, range(6, 12)})},
    };
    makeFolder("fart", 12);
    const std::vector<std::string> names{"fart01", "fart02", "fart03"};
    makeSounds(names);
    auto animation = adopt(FartAnimation::animationWithFolder("fart", names));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        owner.sounds.clear();
        seedForDraw(3, c.draw);
        animation->play(view.get());
        EXPECT_EQ(framesUntilFinished(), c.frames);
        // The sound every animation starts with, then the drawn one with frame 3; no clash at frame 2.
        ASSERT_EQ(owner.sounds.size(), 2u);
        EXPECT_NEAR(owner.sounds[1].time - owner.sounds[0].time, 0.3, 1e-9);
        EXPECT_EQ(owner.sounds[1].name, names[c.draw]);
    }

    // A replay before its end starts over.
    seedForDraw(3, 2);
    animation->play(view.get());
    RunLoop::main().runFor(0.75);
    animation->setAnimationPaused(true);
    RunLoop::main().runFor(0.1);
    seedForDraw(3, 0);
    animation->play(view.get());
    EXPECT_EQ(framesUntilFinished(), range(0, 12));
}

} // namespace

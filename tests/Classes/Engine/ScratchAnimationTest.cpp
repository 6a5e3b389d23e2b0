/*
 * Checks that ScratchAnimation, replayed at different points of its 26-frame pass, restarts at
 * frame 20 only once that frame has shown. The shared ReplayCase table and the fixture's
 * expectReplay drive each case.
 */
#include "AnimationVariantsFixture.h"

#include "Classes/Engine/ScratchAnimation.h"

using namespace variants_test;

namespace {

using ScratchAnimationTest = AnimationVariantsTest;

// The scratching sound comes with frame 20; played again past that frame, it scratches on from frame 20.
TEST_F(ScratchAnimationTest, AReplayPastTheScratchFrameGoesOnScratching)
{
    // Frame 20 shows at 2.0 s. Replays at 1.95 s, before that frame, and at 3.0 s, after the 2.6 s
    // pass ended, start again from frame 0. Replays at 2.05 s and 2.45 s start at frame 20.
    const std::vector<ReplayCase> cases{
        {"first play", -1, range(0, 26), {0.0, 2.0}},
        {"replayed on the scratch frame", 1.95, range(0, 26), {0.0, 2.0}},
        {"replayed past it", 2.05, range(20, 26), {0.0, 0.0}},
        {"replayed with one frame to go", 2.45, range(20, 26), {0.0, 0.0}},
        {"replayed after it ended", 3.0, range(0, 26), {0.0, 2.0}},
    };
    makeFolder("scratch", 26);
    makeSounds({"scratch01"});
    for (const ReplayCase& c : cases) {
        auto animation = ScratchAnimation::animationWithFolder("scratch", std::vector<std::string>{"scratch01"});
        expectReplay(*adopt(animation), c);
    }
}

} // namespace

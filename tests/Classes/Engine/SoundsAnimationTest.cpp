/*
 * Drives a SoundsAnimation through the shared variants fixture and checks which frames start which
 * sounds, and when, using the sounds and finish times recorded by the fixture's owner. Each test
 * builds a frame folder and named sounds, then sets per-frame sounds. It then plays on the
 * fixture's view and steps frames until the animation finishes.
 */
#include "AnimationVariantsFixture.h"

#include "Classes/Engine/SoundsAnimation.h"

#include <algorithm>

using namespace variants_test;

namespace {

using SoundsAnimationTest = AnimationVariantsTest;

TEST_F(SoundsAnimationTest, FramesStartTheirOwnSounds)
{
    makeFolder("band", 6);
    makeSounds({"drum", "x", "y", "z"});
    auto animation = adopt(std::make_shared<SoundsAnimation>("band"));
    animation->setRepeatCount(6);
    animation->setSoundsForFrame(2, std::vector<std::string>{"drum"}, false);
    animation->setSoundsForFrame(4, std::vector<std::string>{"x", "y", "z"}, true);
    animation->play(view.get());
    // Six frames repeated six times give 36 frames. The expected times below imply 0.1 s a frame,
    // so one pass lasts 0.6 s.
    EXPECT_EQ(framesUntilFinished().size(), 36u);

    // Nothing at frame 0; the drum with every frame 2, the others with every frame 4, each in turn.
    ASSERT_EQ(owner.sounds.size(), 12u);
    std::vector<std::string> cycle;
    for (size_t pass = 0; pass < 6; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(owner.sounds[2 * pass].name, "drum");
        EXPECT_NEAR(owner.sounds[2 * pass].time, 0.6 * double(pass) + 0.2, 1e-9);
        // Only the time of the frame-4 sound is fixed here; its name is collected to check the
        // rotation through x, y and z.
        EXPECT_NEAR(owner.sounds[2 * pass + 1].time, 0.6 * double(pass) + 0.4, 1e-9);
        cycle.push_back(owner.sounds[2 * pass + 1].name);
    }
    std::vector<std::string> firstRound(cycle.begin(), cycle.begin() + 3);
    std::sort(firstRound.begin(), firstRound.end());
    EXPECT_EQ(firstRound, (std::vector<std::string>{"x", "y", "z"})) << "each once before any again";
    EXPECT_TRUE(std::equal(cycle.begin(), cycle.begin() + 3, cycle.begin() + 3)) << "then in the same order";

    // Setting no names takes a frame's sounds away; the others stay.
    owner.sounds.clear();
    animation->setSoundsForFrame(2, std::vector<std::string>{}, false);
    // Both an empty list and nullopt clear a frame, as the single drum heard afterwards shows.
    animation->setSoundsForFrame(4, std::nullopt, true);
    animation->setSoundsForFrame(5, std::vector<std::string>{"drum"}, false);
    animation->setRepeatCount(1);
    animation->play(view.get());
    framesUntilFinished();
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"drum"}));
    // With one pass, the drum at frame 5 starts at 0.5 s and the animation finishes at 0.6 s,
    // which is 0.1 s later.
    EXPECT_NEAR(owner.finished.back() - owner.sounds[0].time, 0.1, 1e-9) << "with the last frame";
}

TEST_F(SoundsAnimationTest, MadeWithSoundsItPlaysOnlyThoseOfItsFrames)
{
    makeFolder("band", 3);
    makeSounds({"own", "first"});
    auto animation = adopt(SoundsAnimation::animationWithFolder("band", std::vector<std::string>{"own"}));
    EXPECT_EQ(animation->soundFrameStart(), 0);
    animation->play(view.get());
    framesUntilFinished();
    // A sounds list given at creation yields no sound on its own while no frame has sounds set.
    EXPECT_TRUE(owner.sounds.empty());

    // The first frame asks for its sound both as the animation's start sound and as its own; the player
    // keeps the later one.
    animation->setSoundsForFrame(0, std::vector<std::string>{"first"}, false);
    animation->play(view.get());
    framesUntilFinished();
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"first", "first"}));
    // Both copies start at the time of the first recorded sound, which is frame 0.
    expectSoundTimes(owner.sounds[0].time, {0.0, 0.0});
}

} // namespace

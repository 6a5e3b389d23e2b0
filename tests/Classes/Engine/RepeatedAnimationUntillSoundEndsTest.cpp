#include "AnimationVariantsFixture.h"

#include "Classes/Engine/RepeatedAnimationUntillSoundEnds.h"

using namespace variants_test;
using platform::Clock;
using platform::RunLoop;

namespace {

class RepeatedAnimationUntillSoundEndsTest : public AnimationVariantsTest {
protected:
    // The burp: frames 2, 3, 4 loop for as long as its sound plays.
    std::shared_ptr<RepeatedAnimationUntillSoundEnds> burp()
    {
        makeFolder("burp", 8);
        makeSounds({ "burp01", "burp03" });
        auto animation = adopt(RepeatedAnimationUntillSoundEnds::animationWithFolder("burp",
            std::vector<std::string> { "burp01", "burp03" }));
        animation->setLoopStartFrame(2);
        animation->setLoopEndFrame(5);
        animation->setRepeatStartFrame(2);
        return animation;
    }

    // The owner's player plays from `from` until `until` seconds after now.
    void playerPlays(double from, double until)
    {
        double start = Clock::monotonic();
        owner.playing = [=] {
            double t = Clock::monotonic() - start;
            return t >= from - 1e-9 && t < until - 1e-9;
        };
    }
};

TEST_F(RepeatedAnimationUntillSoundEndsTest, LoopsFramesTwoToFourUntilTheSoundEnds)
{
    struct Case {
        double soundEnds;
        std::vector<int> frames;
        double finishedAt;
    };
    const std::vector<Case> cases {
        // Ends while frame 4 of the second loop shows: no further frame, the finish at the tick after.
        { 0.75, { 0, 1, 2, 3, 4, 2, 3, 4 }, 0.9 },
        { 1.25, { 0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3 }, 1.4 },
        // A sound shorter than the way into the loop.
        { 0.35, { 0, 1, 2, 3 }, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soundEnds);
        owner = ScriptedOwner();
        auto animation = burp();
        EXPECT_EQ(animation->soundFrameStart(), 0);
        playerPlays(0.05, c.soundEnds);
        double start = Clock::monotonic();
        animation->play(view.get());
        EXPECT_EQ(animation->repeatCount(), 0) << "endless until the sound ends";
        EXPECT_EQ(framesUntilFinished(), c.frames);
        ASSERT_EQ(owner.finished.size(), 1u);
        EXPECT_NEAR(owner.finished[0] - start, c.finishedAt, 1e-9);
        // The clock's request at frame 0 and the second one while the player did not play yet.
        ASSERT_EQ(owner.sounds.size(), 2u);
        EXPECT_NEAR(owner.sounds[1].time - start, 0.0, 1e-9);
    }
}

TEST_F(RepeatedAnimationUntillSoundEndsTest, WaitsForASoundThatStartsLate)
{
    auto animation = burp();
    playerPlays(0.65, 0.95);
    animation->play(view.get());
    // Frames 2 to 4 loop while the sound has not begun, then while it plays.
    EXPECT_EQ(framesUntilFinished(), (std::vector<int> { 0, 1, 2, 3, 4, 2, 3, 4, 2, 3 }));
}

TEST_F(RepeatedAnimationUntillSoundEndsTest, ASoundNeverSeenPlayingIsWaitedForOneSecond)
{
    struct Silent : SoundAnimationDelegate {
        int finishes = 0;
        void animationDidFinish(SoundAnimation*) override { ++finishes; }
    };
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        owner = ScriptedOwner();
        Silent silent;
        auto animation = burp();
        if (kind == 1)
            animation->setDelegate(&silent); // an owner without a player
        if (kind == 2)
            animation->setDelegate(nullptr);
        double start = Clock::monotonic();
        animation->play(view.get());
        bool ended = RunLoop::main().runUntil([&] { return animation->animationPaused(); }, 3.0);
        ASSERT_TRUE(ended);
        EXPECT_NEAR(Clock::monotonic() - start, 1.1, 1e-6);
        EXPECT_EQ(shown(), 3) << "the loop ran until the wait gave up";
        if (kind == 0) {
            EXPECT_EQ(owner.finished.size(), 1u);
        } else if (kind == 1) {
            EXPECT_EQ(silent.finishes, 1);
        }
    }
}

TEST_F(RepeatedAnimationUntillSoundEndsTest, AReplayInsideTheLoopResumesAtItsStart)
{
    auto animation = burp();
    playerPlays(0.0, 10.0);
    animation->play(view.get());
    RunLoop::main().runFor(0.35); // frame 3 shows
    animation->setAnimationPaused(true);
    RunLoop::main().runFor(0.1);
    animation->play(view.get());
    EXPECT_EQ(shown(), 2);

    // After another animation, from the first frame again.
    animation->setAnimationPaused(true);
    RunLoop::main().runFor(0.25);
    animation->checkIfBetweenOtherAnimation(nullptr);
    animation->play(view.get());
    EXPECT_EQ(shown(), 0);
}

} // namespace

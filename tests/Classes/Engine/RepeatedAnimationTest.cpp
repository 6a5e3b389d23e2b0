/*
 * Tests RepeatedAnimation's loop controls on a folder of frames shown one per tenth. On request it
 * jumps back from past the end frame to the repeat start, a replay can resume inside the loop
 * instead of at frame 0, and separate sounds can fire before and after the loop. tickle() builds
 * the configured animation from generated frames and one sound and hands it to the fixture's
 * adopt. Tests step the main run loop and compare shown frames and the owner's recorded sound
 * requests.
 */
#include "AnimationVariantsFixture.h"

#include "Classes/Engine/RepeatedAnimation.h"

using namespace variants_test;
using platform::Clock;
using platform::RunLoop;

namespace {

class RepeatedAnimationTest : public AnimationVariantsTest {
protected:
    // The tickle: a loop from frame 2 whose sound restarts on every arrival there, and whose owner may ask
    // for one more loop once frame 10 is reached.
    std::shared_ptr<RepeatedAnimation> tickle(int frames = 14)
    {
        // With the default of 14 frames, a pass without a jump back shows frames 0 to 13 and lasts
        // 1.4 s.
        makeFolder("tickling", frames);
        makeSounds({"petting01"});
        auto animation = adopt(
            RepeatedAnimation::animationWithFolder("tickling", std::vector<std::string>{"petting01"}));
        // The loop runs from frame 2 to end frame 10, and its sound restarts each time frame 2 is
        // reached.
        animation->setRepeatStartFrame(2);
        animation->setRepeatSoundStartFrame(2);
        animation->setRepeatEndFrame(10);
        // In true mode, a replay whose next frame is at or after the repeat start resumes there;
        // false needs it to be strictly after (see the case table below).
        animation->setRepeatStartFrameMode(true);
        return animation;
    }

    // The times at which the owner was asked to play each sound, in request order.
    std::vector<double> soundTimes() const
    {
        std::vector<double> times;
        for (const auto& sound : owner.sounds)
            times.push_back(sound.time);
        return times;
    }
};

TEST_F(RepeatedAnimationTest, CreatedWithoutSoundFrames)
{
    makeFolder("tickling", 3);
    auto animation = RepeatedAnimation::animationWithFolder("tickling", std::nullopt);
    // With no sound names, every sound frame setting reads -1 and the repeat start defaults to
    // frame 0.
    EXPECT_EQ(animation->soundFrameStart(), -1);
    EXPECT_EQ(animation->repeatSoundStartFrame(), -1);
    EXPECT_EQ(animation->beforeRepeatSoundStart(), -1);
    EXPECT_EQ(animation->afterRepeatSoundStart(), -1);
    EXPECT_EQ(animation->repeatStartFrame(), 0);
    EXPECT_EQ(animation->images().size(), 3u);
}

TEST_F(RepeatedAnimationTest, ALoopAskedForPastTheEndFrameJumpsBackOnTheNextTick)
{
    auto animation = tickle();
    animation->play(view.get());
    // range is half-open here: after ten periods, frames 0 to 9 have each been seen once.
    EXPECT_EQ(timeline(10), range(0, 10));
    // Frame 10 shows; the next one would be 11.
    EXPECT_EQ(shown(), 10);
    // currentFrame is the index of the frame still to come, one past the frame shown.
    EXPECT_EQ(animation->currentFrame(), 11);
    EXPECT_TRUE(animation->isPastRepeatEndingFrame());
    animation->setRepeatAgain(true);
    std::vector<int> rest = framesUntilFinished();
    // Frame 10 still shows when framesUntilFinished starts, then the jump back plays frames 2 to
    // 13 and ends the pass.
    EXPECT_EQ(rest, concat({{10}, range(2, 14)}));
    // A sound on the first arrival at frame 2, and again on the jump back.
    ASSERT_EQ(owner.sounds.size(), 2u);
    // Frame 2 first shows at 0.2 s and plays the sound.
    EXPECT_NEAR(owner.sounds[0].time, 0.2, 1e-9);
    // Frame 10 shows at 1.0 s, so the tick at 1.1 s jumps back to frame 2 and plays the sound
    // again.
    EXPECT_NEAR(owner.sounds[1].time, 1.1, 1e-9);
    EXPECT_EQ(owner.sounds[1].name, "petting01");
    // The request is cleared once used, so the second arrival at frame 10 runs on to 13 instead of
    // looping.
    EXPECT_FALSE(animation->repeatAgain()) << "one request, one loop";
}

TEST_F(RepeatedAnimationTest, NotPastTheEndFrameBeforeIt)
{
    auto animation = tickle();
    animation->play(view.get());
    // The next frame is 9, below end frame 10, so the animation is not past the end.
    RunLoop::main().runFor(0.85); // frame 8 shows, 9 comes next
    EXPECT_FALSE(animation->isPastRepeatEndingFrame());
    RunLoop::main().runFor(0.1);
    // At 0.95 s frame 9 shows and the next frame is 10; reaching the end frame already counts as
    // past it.
    EXPECT_TRUE(animation->isPastRepeatEndingFrame());
}

TEST_F(RepeatedAnimationTest, AReplayResumesInsideItsLoop)
{
    struct Case {
        const char* what;
        bool startMode;
        int32_t repeatStart;
        double playedFor; // before the replay; the next frame is then 10 x this
        bool otherTookOver;
        int firstFrame;
    };
    // After 0.45 s frame 4 shows and the next is 5. With repeat start 2 or 5 in at-or-after mode
    // it resumes there; at 5 in strictly-after mode, or at 8, it starts from 0. After another
    // animation, or once the 1.4 s pass has ended at 2.0 s, it also starts from 0.
    const std::vector<Case> cases{
        {"inside the loop", true, 2, 0.45, false, 2},
        {"at the repeat start, at-or-after mode", true, 5, 0.45, false, 5},
        {"at the repeat start, strictly-after mode", false, 5, 0.45, false, 0},
        {"after the repeat start, strictly-after mode", false, 2, 0.45, false, 2},
        {"before the repeat start", true, 8, 0.45, false, 0},
        {"another animation played in between", true, 2, 0.45, true, 0},
        {"after it finished", true, 2, 2.0, false, 0},
    };
    // A second animation, used only to stand for "another animation played in between".
    makeFolder("other", 2);
    auto other = adopt(SoundAnimation::animationWithFolder("other", std::nullopt));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto animation = tickle();
        animation->setRepeatStartFrameMode(c.startMode);
        animation->setRepeatStartFrame(c.repeatStart);
        animation->play(view.get());
        RunLoop::main().runFor(c.playedFor);
        if (c.otherTookOver)
            animation->checkIfBetweenOtherAnimation(other.get());
        // The animation that is itself current keeps its place.
        animation->checkIfBetweenOtherAnimation(animation.get());
        // Pausing stops the clock only at the next tick; the 0.1 s wait lets it stop, so the
        // following play starts a fresh pass rather than keeping the running clock.
        animation->setAnimationPaused(true);
        RunLoop::main().runFor(0.1);
        animation->play(view.get());
        EXPECT_EQ(shown(), c.firstFrame);
        RunLoop::main().runFor(0.1);
        EXPECT_EQ(shown(), c.firstFrame + 1);
        // Stops this case's animation before the next case reuses the same view.
        animation->setAnimationPaused(true);
        RunLoop::main().runFor(0.2);
    }
}

TEST_F(RepeatedAnimationTest, SoundsBeforeAndAfterTheLoop)
{
    auto animation = tickle(12);
    makeSounds({"before", "after"});
    // The before sound plays at frame 1 and the after sound at frame 11, which is the last of the
    // 12 frames.
    animation->setBeforeRepeatSoundStart(1);
    animation->setBeforeRepeatSoundPath((bundle / "SoundsTav" / "before.wav").string());
    animation->setAfterRepeatSoundStart(11);
    animation->setAfterRepeatSoundPath((bundle / "SoundsTav" / "after.wav").string());
    animation->play(view.get());
    framesUntilFinished();
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"before", "petting01", "after"}));
    // Frame 11 shows 1.1 s after play, and no jump back was requested.
    EXPECT_NEAR(owner.sounds[2].time, 1.1, 1e-9);

    // A frame with no path set plays nothing.
    owner.sounds.clear();
    // An empty path leaves frame 11 silent, while the other two sounds still play.
    animation->setAfterRepeatSoundPath("");
    animation->play(view.get());
    framesUntilFinished();
    EXPECT_EQ(soundNames(), (std::vector<std::string>{"before", "petting01"}));
}

} // namespace

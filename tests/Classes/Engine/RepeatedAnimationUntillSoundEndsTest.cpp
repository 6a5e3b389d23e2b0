#include "AnimationVariantsFixture.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/RepeatedAnimationUntillSoundEnds.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>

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
        makeSounds({"burp01", "burp03"});
        auto animation = adopt(RepeatedAnimationUntillSoundEnds::animationWithFolder("burp",
            std::vector<std::string>{"burp01", "burp03"}));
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
    const std::vector<Case> cases{
        // Ends while frame 4 of the second loop shows: no further frame, the finish at the tick after.
        {0.75, {0, 1, 2, 3, 4, 2, 3, 4}, 0.9},
        {1.25, {0, 1, 2, 3, 4, 2, 3, 4, 2, 3, 4, 2, 3}, 1.4},
        // A sound shorter than the way into the loop.
        {0.35, {0, 1, 2, 3}, 0.5},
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
    EXPECT_EQ(framesUntilFinished(), (std::vector<int>{0, 1, 2, 3, 4, 2, 3, 4, 2, 3}));
}

// A burp heard only after a second, as a slow output device starts it, still loops until it has played.
TEST_F(RepeatedAnimationUntillSoundEndsTest, WaitsForASoundThatStartsAfterASecond)
{
    auto animation = burp();
    playerPlays(1.4, 1.9);
    double start = Clock::monotonic();
    animation->play(view.get());
    std::vector<int> frames = framesUntilFinished();
    ASSERT_EQ(owner.finished.size(), 1u);
    EXPECT_NEAR(owner.finished[0] - start, 2.0, 1e-6) << "the finish follows the sound's end";
    ASSERT_GE(frames.size(), 19u);
    EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A sound the player cannot start ends the animation at once; one it starts but never plays is waited for
// up to the limit.
TEST_F(RepeatedAnimationUntillSoundEndsTest, ASoundThatCannotPlayIsNotWaitedFor)
{
    struct Silent : SoundAnimationDelegate {
        int finishes = 0;
        void animationDidFinish(SoundAnimation*) override { ++finishes; }
    };
    struct Case {
        const char* owner;
        double endsAfter;
    };
    const Case cases[] = {
        // The wait for a sound to start is 5 s.
        {"a player that starts the sound but never plays it", 5.1},
        {"an owner without a player", 0.1},
        {"no owner", 0.1},
        {"a player that cannot start the sound", 0.1},
    };
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(cases[kind].owner);
        owner = ScriptedOwner();
        Silent silent;
        auto animation = burp();
        if (kind == 1)
            animation->setDelegate(&silent);
        if (kind == 2)
            animation->setDelegate(nullptr);
        if (kind == 3)
            owner.starts = false;
        double start = Clock::monotonic();
        animation->play(view.get());
        bool ended = RunLoop::main().runUntil([&] { return animation->animationPaused(); }, 10.0);
        ASSERT_TRUE(ended);
        EXPECT_NEAR(Clock::monotonic() - start, cases[kind].endsAfter, 1e-6);
        if (kind == 0 || kind == 3) {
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

// The app's own burp frames and sound, played as the scene plays them: on a player of its own whose
// running state answers whether the sound plays.
TEST_F(RepeatedAnimationUntillSoundEndsTest, TheAppsBurpLoopsUntilItsSoundHasPlayed)
{
    platform::AudioEngine::shared().installFakeDevice();
    platform::Paths::setResources(TAVRIN_RESOURCES);
    struct PlayerOwner : ScriptedOwner {
        AQPlayer player;
        bool animationPlaySound(const std::string& path) override
        {
            ScriptedOwner::animationPlaySound(path);
            player.DisposeQueue(true);
            player.CreateQueueForFile(path);
            return player.StartQueue(false) == 0;
        }
        bool animationIsAudioPlaying() override { return player.IsRunning(); }
    };
    std::vector<double> stops;
    platform::NotificationCenter::defaultCenter().addObserver(this, AQPlayer::kQueueStoppedNotification,
        [&](const platform::Notification&) { stops.push_back(Clock::monotonic()); });
    {
        PlayerOwner playerOwner;
        auto animation = std::make_shared<RepeatedAnimationUntillSoundEnds>("burp",
            std::vector<std::string>{"burp06"}); // 1.6 s
        animations.push_back(animation);
        animation->setDelegate(&playerOwner);
        animation->setLoopStartFrame(2);
        animation->setLoopEndFrame(5);
        animation->setRepeatStartFrame(2);
        ASSERT_EQ(animation->images().size(), 8u);
        // Cached, a frame shows as the very image the cache holds for its path.
        animation->setIsCachedAnimation(true);
        auto shownFrame = [&] {
            for (size_t i = 0; i < animation->images().size(); ++i)
                if (view->image() && view->image() == SoundAnimation::loadCachedImageWithPath(animation->images()[i]))
                    return static_cast<int>(i);
            return -1;
        };
        double start = Clock::monotonic();
        animation->play(view.get());
        std::vector<int> frames{shownFrame()};
        while (playerOwner.finished.empty() && Clock::monotonic() - start < 5.0) {
            RunLoop::main().runFor(0.1);
            frames.push_back(shownFrame());
        }
        ASSERT_EQ(playerOwner.finished.size(), 1u);
        ASSERT_EQ(stops.size(), 1u) << "the sound played to its end once";
        EXPECT_GE(stops[0] - start, 1.6);
        EXPECT_GT(playerOwner.finished[0], stops[0]);
        EXPECT_LE(playerOwner.finished[0] - stops[0], 0.2 + 1e-9) << "within two ticks of the sound's end";
        ASSERT_GE(frames.size(), 6u);
        EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 6), (std::vector<int>{0, 1, 2, 3, 4, 2}));
        EXPECT_TRUE(std::all_of(frames.begin() + 2, frames.end(), [](int f) { return f >= 2 && f <= 4; }));
        RunLoop::main().runPending();
    }
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

} // namespace

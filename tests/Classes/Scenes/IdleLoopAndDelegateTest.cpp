#include "SceneFixture.h"

#include "Classes/Engine/RecordingAnimation.h"

#include <algorithm>

namespace scenes {
namespace {

class LoggingScene : public TestScene {
public:
    int replayStops = 0;

protected:
    void stopAnimationReplay() override { replayStops += 1; }
};

// The idle interval is drawn anew as the added time plus a random part; whether it has run out is
// judged on the values before the call, strictly after its length.
TEST_F(SceneTest, IdleIntervalsOfTheBaseAndOfACharacter)
{
    struct Row {
        const char* name;
        float characterDelay;
        int32_t added, variable;
        double delay;
        int32_t lowest, highest;
    };
    const Row rows[] = {
        {"base", 0, 0, 0, 1.0, 10, 24},
        {"character", 3.0f, 2, 8, 3.0, 2, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto made = std::make_shared<TestScene>();
        made->characterDelay = row.characterDelay;
        made->characterAdded = row.added;
        made->characterVariable = row.variable;
        start(made);
        EXPECT_DOUBLE_EQ(scene->randomAnimationDelay(), row.delay);
        int32_t lowest = INT32_MAX, highest = INT32_MIN;
        for (int i = 0; i < 400; ++i) {
            scene->resetIdleAnimationTimer(false);
            lowest = std::min(lowest, scene->idleNextInterval());
            highest = std::max(highest, scene->idleNextInterval());
        }
        EXPECT_EQ(lowest, row.lowest);
        EXPECT_EQ(highest, row.highest);

        int32_t interval = scene->idleNextInterval();
        RunLoop::main().runFor(double(interval));
        EXPECT_FALSE(scene->resetIdleAnimationTimer(true)) << "not yet over at exactly its length";
        RunLoop::main().runFor(0.001);
        EXPECT_TRUE(scene->resetIdleAnimationTimer(true));
        EXPECT_EQ(scene->idleNextInterval(), interval) << "keeping leaves the interval alone";
        EXPECT_TRUE(scene->resetIdleAnimationTimer(false)) << "answers from the values before the call";
        EXPECT_FALSE(scene->resetIdleAnimationTimer(true));
        scene.reset();
        RunLoop::main().runFor(0.5);
        platform::AudioSession::shared().resetForTesting();
    }
}

// In a quiet room the idle loop runs on animation ends: one idle step the delay after each end, and the
// big idle animation only once the interval is over.
TEST_F(SceneTest, IdleStepsFollowAnimationEnds)
{
    auto made = std::make_shared<TestScene>();
    made->idleAnimations = true;
    made->characterDelay = 3.0f;
    made->characterAdded = 2;
    made->characterVariable = 8;
    start(made);
    RunLoop::main().runFor(60);

    ASSERT_GT(scene->idleSteps.size(), 10u);
    for (size_t i = 1; i < scene->idleSteps.size(); ++i) {
        double step = scene->idleSteps[i].first;
        bool afterAnEnd = std::any_of(scene->ended.begin(), scene->ended.end(),
            [&](const auto& end) { return std::abs(end.first + 3.0 - step) < 1e-9; });
        EXPECT_TRUE(afterAnEnd) << "idle step at " << step;
    }
    // Between two big idles lies a whole interval (2 to 9 s), measured from the start of the first.
    std::vector<double> yawns;
    for (const auto& played : scene->played) {
        if (played.folder == "yawn")
            yawns.push_back(played.time);
    }
    ASSERT_GE(yawns.size(), 2u);
    for (size_t i = 1; i < yawns.size(); ++i) {
        EXPECT_GT(yawns[i] - yawns[i - 1], 2.0);
        EXPECT_LE(yawns[i] - yawns[i - 1], 9.0 + 3.0 + 0.3 + 1e-9);
    }
    EXPECT_TRUE(recorder().IsRunning()) << "listening all along";
    EXPECT_FALSE(recorder().IsIgnoringInput());
}

// An animation's sound plays on the scene's player; an animation that waits for it starts its clock when
// the queue really starts.
TEST_F(SceneTest, AnimationSoundsPlayOnTheScenesPlayer)
{
    start();
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(scene->animationIsAudioPlaying());
    device->clearPlayedSamples();
    scene->bark->setWaitForSoundSync(true);
    scene->playAnimation(scene->bark);
    EXPECT_TRUE(player().WasQueueStarted());
    EXPECT_EQ(player().FilePath().value_or(""), (bundle / "SoundsTav" / "bark.wav").string());
    EXPECT_TRUE(scene->animationIsAudioFinishingStage()) << "a sound file never loops a section";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !scene->bark->waitingForSoundSync(); }, 1));
    EXPECT_TRUE(scene->animationIsAudioPlaying());
    EXPECT_DOUBLE_EQ(scene->bark->animationStartTime(), now()) << "the frame clock starts with the sound";

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !scene->ended.empty(); }, 3));
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(scene->animationIsAudioPlaying());
    const std::vector<int16_t>& played = device->playedSamples();
    EXPECT_NE(std::search(played.begin(), played.end(), barkSound.begin(), barkSound.end()), played.end());
}

// The end of an animation: a follow-up started by the character skips the rest of the end handling;
// otherwise the start image shows, listening is allowed and an idle step is scheduled.
TEST_F(SceneTest, AnimationEndsAndFollowUps)
{
    auto made = std::make_shared<LoggingScene>();
    start(made);
    RunLoop::main().runFor(0.5);

    scene->followUp = scene->yawn;
    scene->playAnimation(scene->blink);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->yawn); }, 2));
    EXPECT_FALSE(scene->yawn->animationPaused());
    EXPECT_FALSE(pending("appLoop")) << "the follow-up's end schedules the idle step";
    EXPECT_EQ(shown().folder, kYawn);

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return scene->ended.size() == 2; }, 2));
    EXPECT_EQ(shown().folder, kRest) << "the start image after the last animation";
    EXPECT_TRUE(pending("appLoop"));
    size_t steps = scene->idleSteps.size();
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(scene->idleSteps.size(), steps + 1);

    // The replay of a short recording: nothing interrupts it, and its end goes to the replay controls,
    // without the start image or an idle step.
    AnimRecording& recording = AnimRecording::sharedRecording();
    recording.startRecording();
    scene->playAnimation(scene->blink);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return scene->ended.size() == 3; }, 2));
    recording.stopRecording();
    ASSERT_FALSE(recording.imagePaths().empty());
    auto replay = std::make_shared<RecordingAnimation>(recording);
    scene->setRecAnimation(replay);
    scene->playAnimation(replay);
    EXPECT_TRUE(current(replay));
    EXPECT_EQ(shown().folder, kBlink) << "the recorded blink replays";
    EXPECT_FALSE(scene->canPlayAnimation(scene->blink.get()));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return scene->ended.size() == 4; }, 3));
    EXPECT_EQ(made->replayStops, 1);
    EXPECT_FALSE(pending("appLoop"));
    EXPECT_TRUE(scene->canPlayAnimation(scene->blink.get()));
}

// Replacing the talk or listening animation hands over the current slot, and the voice processor feeds
// the new talk animation from then on.
TEST_F(SceneTest, ReplacedVoiceAnimationsTakeOverTheirSlots)
{
    start();
    std::shared_ptr<TalkAnimation> old = scene->talkAnimation();
    EXPECT_EQ(processor().GetTalkAnimation(), old.get());
    scene->playAnimation(old);
    ASSERT_TRUE(current(old));

    auto replacement = std::make_shared<TalkAnimation>(true);
    scene->setTalkAnimation(replacement);
    EXPECT_TRUE(old->animationPaused());
    EXPECT_EQ(scene->currAnimation(), replacement);
    EXPECT_EQ(processor().GetTalkAnimation(), replacement.get());
    processor().SyncAnimationFrames();
    EXPECT_EQ(replacement->audioChunks().size(), 1u);

    auto listen = std::make_shared<SoundAnimation>("listen", std::nullopt, true);
    scene->setListeningAnim(listen);
    EXPECT_EQ(scene->currAnimation(), replacement) << "only the slot's own animation hands it over";
    scene.reset();
    EXPECT_TRUE(old->audioChunks().empty()) << "the old one outlives the scene untouched";
}

} // namespace
} // namespace scenes

#include "SceneFixture.h"

// The spoken-sentence helper of the engine tests (tests/Classes/Engine).
#include "Classes/Engine/SpokenUtterance.h"

#include <algorithm>

namespace scenes {
namespace {

spoken::Utterance sentence(const fs::path& folder, const std::string& text, double lead, double tail)
{
    std::string error;
    spoken::Utterance u = spoken::make(folder, text, 50, error, 0.4, lead, tail);
    EXPECT_TRUE(error.empty()) << error;
    return u;
}

std::vector<std::string> voiceAnimations(const TestScene& scene)
{
    std::vector<std::string> folders;
    for (const std::string& folder : scene.playedFolders()) {
        if (folder == "listen" || folder == "talk")
            folders.push_back(folder);
    }
    return folders;
}

// The whole cycle on one sentence: the listening pose at speech start, the reply with the mouth
// following its loudness, exactly the processor's output on the speaker, then capture again. The
// character idles meanwhile, but never while it talks.
TEST_F(SceneTest, AnUtteranceIsHeardAnsweredAndListenedForAgain)
{
    spoken::Utterance u = sentence(bundle / "speech", "The quick brown fox jumps over the lazy dog", 1.0, 2.0);
    ASSERT_FALSE(u.stream.empty());
    device->addCaptureSamples(u.stream);
    auto made = std::make_shared<TestScene>();
    made->idleAnimations = true;
    double t0 = now();
    start(made);
    ASSERT_TRUE(recorder().IsRunning());
    EXPECT_TRUE(pending("checkIfDoneRecording"));
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(recorder().IsIgnoringInput());
    EXPECT_EQ(scene->statusText().rfind("Listening... (PD=", 0), 0u) << scene->statusText();

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->listeningAnim()); }, 10));
    double spokenAt = double(u.voiceStart) / kRate;
    EXPECT_GE(now() - t0, spokenAt);
    EXPECT_LT(now() - t0, spokenAt + 0.35) << "the pose follows the start of speech within a poll or two";
    EXPECT_EQ(shown().folder, kListen);
    EXPECT_TRUE(recorder().IsRunning());

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->talkAnimation()); }, 15));
    double talkStart = now();
    EXPECT_GT(talkStart - t0, double(u.voiceEnd) / kRate) << "the reply waits for the end of speech";
    EXPECT_FALSE(recorder().IsRunning()) << "capture stops while the character talks";
    EXPECT_TRUE(player().WasQueueStarted());
    EXPECT_TRUE(pending("checkIfDonePlaying"));
    EXPECT_FALSE(pending("checkIfDoneRecording"));

    std::vector<int16_t> reply = readReply();
    ASSERT_GT(reply.size(), size_t(kRate));
    double replySeconds = double(reply.size()) / kRate;
    int32_t count = std::max(processor().binsUsed() - 4, 1);
    std::vector<int32_t> bins(processor().loudnessBins(), processor().loudnessBins() + count);
    EXPECT_EQ(scene->talkAnimation()->audioChunks(), bins) << "the mouth values of this reply were handed over";

    // One mouth frame per 0.1 s of the reply, sampled in the middle of each frame period.
    size_t checked = std::min(bins.size(), size_t(replySeconds * 10) - 1);
    ASSERT_GE(checked, 10u);
    RunLoop::main().runFor(0.05);
    int quiet = 0;
    for (size_t i = 0; i < checked; ++i) {
        SCOPED_TRACE("mouth value " + std::to_string(i) + " = " + std::to_string(bins[i]));
        Shown mouth = shown();
        EXPECT_EQ(mouth.folder, kTalk);
        if (bins[i] < 4000) {
            quiet += 1;
            EXPECT_GE(mouth.index, 1);
            EXPECT_LE(mouth.index, 4);
        } else {
            EXPECT_EQ(mouth.index, TalkAnimation::mouthFrameForLevel(bins[i]));
        }
        RunLoop::main().runFor(0.1);
    }
    EXPECT_LT(quiet, int(checked)) << "a spoken reply opens the mouth wide at times";

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder().IsRunning(); }, replySeconds + 2));
    double restart = now() - talkStart;
    EXPECT_GE(restart, replySeconds);
    EXPECT_LT(restart, replySeconds + 0.5) << "capture restarts as soon as the reply has played";
    EXPECT_TRUE(scene->talkAnimation()->animationPaused());
    EXPECT_TRUE(pending("checkIfDoneRecording"));
    EXPECT_FALSE(pending("checkIfDonePlaying"));

    const std::vector<int16_t>& played = device->playedSamples();
    EXPECT_NE(std::search(played.begin(), played.end(), reply.begin(), reply.end()), played.end())
        << "the speaker played exactly the processor's output";

    EXPECT_EQ(voiceAnimations(*scene), (std::vector<std::string>{"listen", "talk"}));
    ASSERT_FALSE(scene->idleSteps.empty());
    EXPECT_NEAR(scene->idleSteps.front().first, t0, 1e-9) << "the first idle step runs with no animation on screen";
    // (Restarting capture runs one idle step at once: the character is done talking by then.)
    double restartedAt = talkStart + restart;
    for (auto [time, elapsed] : scene->idleSteps)
        EXPECT_FALSE(time >= talkStart && time < restartedAt - 1e-9) << "an idle step while talking at " << time;
    EXPECT_TRUE(std::any_of(scene->idleSteps.begin(), scene->idleSteps.end(),
        [&](const auto& step) { return std::abs(step.first - restartedAt) < 1e-9; }));
}

// Speech while the character plays a sound of its own is neither shown nor answered; listening resumes
// 0.3 s after the animation.
TEST_F(SceneTest, SpeechDuringAnAnimationWithItsOwnSoundIsIgnored)
{
    spoken::Utterance u = sentence(bundle / "speech", "Hello there my friend", 1.5, 4.0);
    device->addCaptureSamples(u.stream);
    start();
    RunLoop::main().runFor(0.5);
    scene->bark->setRepeatCount(10);
    scene->playAnimation(scene->bark);
    EXPECT_TRUE(recorder().IsIgnoringInput());
    EXPECT_FALSE(scene->shouldListenFlag());
    EXPECT_TRUE(recorder().IsRunning()) << "capture goes on, its buffers are dropped";

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !scene->ended.empty(); }, 8));
    EXPECT_EQ(scene->ended.back().second, "bark");
    double end = now();
    EXPECT_GT(end, double(u.voiceEnd) / kRate);
    EXPECT_TRUE(scene->shouldListenFlag());
    EXPECT_TRUE(recorder().IsIgnoringInput());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder().IsIgnoringInput(); }, 1));
    EXPECT_NEAR(now() - end, 0.3, 1e-9);

    RunLoop::main().runFor(5);
    EXPECT_TRUE(voiceAnimations(*scene).empty());
    EXPECT_FALSE(player().WasQueueStarted());
    EXPECT_TRUE(recorder().IsRunning());
}

// The user is speaking when the character starts a sound of its own: the speech is dropped, and its
// start no longer counts once the animation has ended. The next sentence is answered as usual.
TEST_F(SceneTest, SpeechCutByAnAnimationWithSoundIsDroppedForGood)
{
    spoken::Utterance first = sentence(bundle / "first", "The quick brown fox jumps over the lazy dog", 1.0, 3.5);
    spoken::Utterance second = sentence(bundle / "second", "Hello there my friend", 1.0, 2.0);
    device->addCaptureSamples(first.stream);
    device->addCaptureSamples(second.stream);
    start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return processor().IsSpeechStarted(); }, 5));
    ASSERT_FALSE(current(scene->listeningAnim()));
    scene->bark->setRepeatCount(6);
    scene->playAnimation(scene->bark);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !scene->ended.empty(); }, 5));
    double end = now();
    ASSERT_LT(end + 2.0, double(first.stream.size()) / kRate + 1.0);
    RunLoop::main().runFor(2.0);
    EXPECT_TRUE(voiceAnimations(*scene).empty()) << "no listening pose and no reply for the dropped speech";
    EXPECT_FALSE(player().WasQueueStarted());

    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->talkAnimation()); }, 15));
    EXPECT_EQ(voiceAnimations(*scene), (std::vector<std::string>{"listen", "talk"}));
    EXPECT_GT(scene->played[1].time, double(first.stream.size()) / kRate);
}

// Another animation over the listening pose stops capture; it restarts 2 s later, unless a pause
// came first.
TEST_F(SceneTest, InterruptedListeningRestartsCaptureTwoSecondsLater)
{
    for (bool pauseMeanwhile : {false, true}) {
        SCOPED_TRACE(pauseMeanwhile ? "paused meanwhile" : "not paused");
        spoken::Utterance u = sentence(bundle / "speech", "The quick brown fox jumps over the lazy dog", 1.0, 2.0);
        platform::AudioEngine::shared().reset();
        platform::AudioSession::shared().resetForTesting();
        device = &platform::AudioEngine::shared().installFakeDevice();
        device->addCaptureSamples(u.stream);
        start();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->listeningAnim()); }, 10));
        scene->playAnimation(scene->blink);
        EXPECT_TRUE(current(scene->blink));
        EXPECT_FALSE(recorder().IsRunning());
        EXPECT_TRUE(pending("startRecordingAfterInt"));
        if (pauseMeanwhile) {
            RunLoop::main().runFor(1.0);
            scene->pauseAnimations();
            RunLoop::main().runFor(3.0);
            EXPECT_FALSE(recorder().IsRunning());
            scene->resumeAnimations();
            EXPECT_TRUE(recorder().IsRunning()) << "resuming restarts capture";
        } else {
            RunLoop::main().runFor(1.99);
            EXPECT_FALSE(recorder().IsRunning());
            RunLoop::main().runFor(0.02);
            EXPECT_TRUE(recorder().IsRunning());
        }
        EXPECT_TRUE(pending("checkIfDoneRecording"));
        scene.reset();
        RunLoop::main().runFor(0.5);
    }
}

// A character that is not done talking keeps the playback poll going and capture off.
TEST_F(SceneTest, CaptureWaitsUntilTheCharacterIsDoneTalking)
{
    spoken::Utterance u = sentence(bundle / "speech", "Hello there my friend", 1.0, 2.0);
    device->addCaptureSamples(u.stream);
    start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->talkAnimation()); }, 10));
    scene->talkDone = false;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return scene->talkDidFinishCalls > 0; }, 10));
    EXPECT_FALSE(player().WasQueueStarted());
    int calls = scene->talkDidFinishCalls;
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(scene->talkDidFinishCalls - calls, 10) << "asked again every 0.1 s";
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_TRUE(pending("checkIfDonePlaying"));
    EXPECT_FALSE(pending("checkIfDoneRecording"));
    scene->talkDone = true;
    RunLoop::main().runFor(0.1);
    EXPECT_TRUE(recorder().IsRunning());
    EXPECT_TRUE(pending("checkIfDoneRecording"));
    EXPECT_FALSE(pending("checkIfDonePlaying"));
}

// A pause stops everything the cycle has pending, wherever it is; a resume listens again, and a reply
// cut by the pause is not played later.
TEST_F(SceneTest, PauseAndResumeKeepTheCycleConsistent)
{
    spoken::Utterance first = sentence(bundle / "first", "The quick brown fox jumps over the lazy dog", 1.0, 3.0);
    spoken::Utterance second = sentence(bundle / "second", "Hello there my friend", 0.5, 3.0);
    device->addCaptureSamples(first.stream);
    device->addCaptureSamples(second.stream);
    start();
    auto nothingPending = [&] {
        for (const char* selector :
            {"checkIfDoneRecording", "checkIfDonePlaying", "appLoop", "resumeListeningFlag", "startRecordingAfterInt"})
            EXPECT_FALSE(pending(selector)) << selector;
    };

    // While listening.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->listeningAnim()); }, 10));
    scene->pauseAnimations();
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_EQ(scene->currAnimation(), nullptr);
    EXPECT_TRUE(scene->listeningAnim()->animationPaused());
    nothingPending();
    RunLoop::main().runFor(1.0);
    scene->resumeAnimations();
    EXPECT_TRUE(recorder().IsRunning());
    EXPECT_TRUE(pending("checkIfDoneRecording"));
    EXPECT_FALSE(pending("checkIfDonePlaying"));

    // While talking: the reply of the rest of the first sentence stops and is not resumed.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->talkAnimation()); }, 10));
    size_t talks = voiceAnimations(*scene).size();
    scene->pauseAnimations();
    EXPECT_FALSE(player().WasQueueStarted());
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_TRUE(scene->talkAnimation()->animationPaused());
    nothingPending();
    RunLoop::main().runFor(1.0);
    scene->resumeAnimations();
    EXPECT_TRUE(recorder().IsRunning());
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(voiceAnimations(*scene).size(), talks);
    EXPECT_FALSE(player().WasQueueStarted());

    // The second sentence goes through the whole cycle.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->talkAnimation()); }, 15));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder().IsRunning(); }, 10));
}

// Listening allowed and a pause within 0.3 s: input stays ignored until a resume allows it again.
TEST_F(SceneTest, APauseRightAfterListeningIsAllowedLeavesInputIgnored)
{
    start();
    RunLoop::main().runFor(0.5);
    scene->playAnimation(scene->bark);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !scene->ended.empty(); }, 3));
    EXPECT_TRUE(scene->shouldListenFlag());
    RunLoop::main().runFor(0.2);
    scene->pauseAnimations(false);
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(recorder().IsIgnoringInput());
    scene->resumeAnimations();
    EXPECT_TRUE(recorder().IsIgnoringInput());
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(recorder().IsIgnoringInput());
}

// Resuming while the application is inactive only forgets the pause state; becoming active resumes later.
TEST_F(SceneTest, ResumeWhileInactiveChangesNothingButThePauseState)
{
    start();
    scene->pauseAnimations();
    scene->setDidAppResignActive(true);
    scene->setAnimationsPausedBeforeSleep(true);
    scene->resumeAnimations();
    EXPECT_FALSE(scene->animationsPausedBeforeSleep());
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_FALSE(recorder().IsRunning());
    scene->setDidAppResignActive(false);
    scene->resumeAnimations();
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_TRUE(recorder().IsRunning());
}

} // namespace
} // namespace scenes

namespace scenes {
namespace {

// Without a microphone the cycle stays idle; plugging one in starts listening, unplugging stops it.
TEST_F(SceneTest, TheCycleWaitsForAMicrophone)
{
    device->setInputAvailable(false);
    start();
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_FALSE(pending("checkIfDoneRecording"));
    RunLoop::main().runFor(1.0);
    EXPECT_FALSE(recorder().IsRunning());

    device->setInputAvailable(true);
    RunLoop::main().runFor(0.05);
    EXPECT_TRUE(recorder().IsRunning());
    EXPECT_TRUE(pending("checkIfDoneRecording"));

    device->setInputAvailable(false);
    RunLoop::main().runFor(0.05);
    EXPECT_FALSE(recorder().IsRunning());
    RunLoop::main().runFor(0.2);
    EXPECT_FALSE(pending("checkIfDoneRecording")) << "the poll chain ends with capture";

    // Paused, a new microphone changes nothing; the resume starts capture.
    scene->pauseAnimations();
    device->setInputAvailable(true);
    RunLoop::main().runFor(0.05);
    EXPECT_FALSE(recorder().IsRunning());
    scene->resumeAnimations();
    EXPECT_TRUE(recorder().IsRunning());
}

} // namespace
} // namespace scenes

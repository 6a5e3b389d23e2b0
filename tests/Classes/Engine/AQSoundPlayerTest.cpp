#include "Classes/Engine/AQSoundPlayer.h"
#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Engine/SpeakHereController.h"
#include "Platform/Audio/AudioSession.h"
#include "Support/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace playback;
using platform::AudioSession;

namespace {

// Only what is not silence: a pause or a gap between two sounds leaves no trace.
Samples heard(const Samples& played)
{
    Samples out;
    for (int16_t s : played)
        if (s != 0)
            out.push_back(s);
    return out;
}

class AQSoundPlayerTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // As the voice controller does at start: interruptions go to whoever holds the session.
        AudioSession::shared().initialize(
            nullptr, [](void*, uint32_t state) { AudioSessionListener::callDelegate(state); }, nullptr);
        soundA = writeWav(folder / "a.wav", ramp(20000, 1));
        soundB = writeWav(folder / "b.wav", ramp(9000, 20001));
    }
    void TearDown() override
    {
        sounds.reset();
        PlaybackTest::TearDown();
    }
    bool playing() const { return sounds->player()->IsRunning(); }
    void playToEnd()
    {
        ASSERT_TRUE(loop().runUntil([&] { return !sounds->player()->WasQueueStarted(); }, 10.0));
    }

    std::string soundA, soundB;
    std::unique_ptr<AQSoundPlayer> sounds;
};

TEST_F(AQSoundPlayerTest, TakesTheSessionAndANewSoundReplacesTheOneThatPlays)
{
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueResumedNotification,
        AQSoundPlayer::kInterruptionListenerChangedNotification});
    sounds = std::make_unique<AQSoundPlayer>();
    EXPECT_TRUE(sounds->audioSessionActive());
    EXPECT_TRUE(AudioSession::shared().isActive());
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), sounds.get());
    EXPECT_EQ(spy.count(AQSoundPlayer::kInterruptionListenerChangedNotification), 1u);

    sounds->playSoundFromFile(soundA);
    loop().runFor(0.6);
    ASSERT_TRUE(playing());
    size_t heardOfA = heard(fake->playedSamples()).size();
    sounds->playSoundFromFile(soundB, 0.5f);
    playToEnd();

    // A is cut where it was, and B plays whole from its first sample, at its volume.
    Samples all = heard(fake->playedSamples());
    Samples a = ramp(20000, 1), halfB = ramp(9000, 20001);
    for (int16_t& s : halfB)
        s = int16_t(s * 0.5f);
    ASSERT_GT(heardOfA, 0u);
    ASSERT_LT(heardOfA, a.size());
    EXPECT_EQ(Samples(all.begin(), all.begin() + long(heardOfA)), Samples(a.begin(), a.begin() + long(heardOfA)));
    EXPECT_EQ(Samples(all.begin() + long(heardOfA), all.end()), halfB);
    EXPECT_EQ(spy.count(AQPlayer::kQueueStartedNotification), 2u);
    EXPECT_EQ(spy.count(AQPlayer::kQueueResumedNotification), 2u);
    for (const NotificationSpy::Event& e : spy.events) {
        if (e.name == AQPlayer::kQueueStartedNotification)
            continue;
        EXPECT_EQ(std::any_cast<AQSoundPlayer*>(e.object), sounds.get()) << e.name;
    }
}

TEST_F(AQSoundPlayerTest, ToggleStartsStopsAndResumes)
{
    sounds = std::make_unique<AQSoundPlayer>();
    sounds->playSoundFromFile(soundA);
    playToEnd();

    // Ended: a toggle plays it again from its beginning.
    fake->clearPlayedSamples();
    sounds->playToggle();
    loop().runFor(0.5);
    EXPECT_TRUE(playing());
    ASSERT_FALSE(heard(fake->playedSamples()).empty());
    EXPECT_EQ(heard(fake->playedSamples()).front(), 1);

    // Paused: a toggle resumes where it was, nothing skipped or repeated.
    sounds->pausePlayQueue();
    EXPECT_TRUE(sounds->playbackWasPaused());
    loop().runFor(1.0);
    sounds->playToggle();
    EXPECT_FALSE(sounds->playbackWasPaused());
    playToEnd();
    EXPECT_EQ(heard(fake->playedSamples()), ramp(20000, 1));

    // Playing and not paused: a toggle stops it at once.
    sounds->playSoundFromFile(soundA);
    loop().runFor(0.3);
    sounds->playToggle();
    EXPECT_FALSE(playing());
    EXPECT_FALSE(sounds->player()->IsInitialized());
}

TEST_F(AQSoundPlayerTest, InterruptedSoundResumesWhereItWasWhenTheInterruptionEnds)
{
    NotificationSpy spy({AQPlayer::kQueueStoppedNotification});
    sounds = std::make_unique<AQSoundPlayer>();
    sounds->playSoundFromFile(soundA);
    loop().runFor(0.5);
    AudioSession::shared().simulateInterruption(AudioSession::kBeginInterruption);
    loop().runPending();
    sounds->player()->PauseQueue(); // the machine holds the sound while it is interrupted
    EXPECT_TRUE(sounds->playbackWasInterrupted());
    ASSERT_EQ(spy.count(AQPlayer::kQueueStoppedNotification), 1u);
    EXPECT_EQ(std::any_cast<AQSoundPlayer*>(spy.events[0].object), sounds.get());

    loop().runFor(2.0);
    AudioSession::shared().simulateInterruption(AudioSession::kEndInterruption);
    loop().runPending();
    EXPECT_FALSE(sounds->playbackWasInterrupted());
    playToEnd();
    EXPECT_EQ(heard(fake->playedSamples()), ramp(20000, 1));

    // An end without a begin that caught a sound does nothing.
    fake->clearPlayedSamples();
    AudioSession::shared().simulateInterruption(AudioSession::kEndInterruption);
    loop().runFor(0.5);
    EXPECT_FALSE(playing());
    EXPECT_TRUE(heard(fake->playedSamples()).empty());
}

TEST_F(AQSoundPlayerTest, FailedSessionCallsKeepTheFlagAsItWas)
{
    // A failing activation: the flag stays off and nothing plays.
    AudioSession::shared().failActivationForTesting(platform::AudioError::kParam);
    sounds = std::make_unique<AQSoundPlayer>();
    EXPECT_FALSE(sounds->audioSessionActive());
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueResumedNotification});
    sounds->playSoundFromFile(soundA);
    loop().runFor(0.5);
    EXPECT_FALSE(playing());
    EXPECT_TRUE(spy.events.empty());

    // Working again, the next start activates first.
    AudioSession::shared().failActivationForTesting(0);
    sounds->playSoundFromFile(soundA);
    EXPECT_TRUE(sounds->audioSessionActive());
    loop().runFor(0.5);
    EXPECT_TRUE(playing());

    // A failing deactivation leaves the flag on.
    AudioSession::shared().failActivationForTesting(platform::AudioError::kParam);
    EXPECT_NE(sounds->activateAudioSession(false), 0);
    EXPECT_TRUE(sounds->audioSessionActive());
}

TEST_F(AQSoundPlayerTest, MissingFileStartsNothingAndPostsNothing)
{
    sounds = std::make_unique<AQSoundPlayer>();
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueResumedNotification});
    testing::internal::CaptureStderr();
    sounds->playSoundFromFile((folder / "missing.wav").string());
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("ERROR STARTING AUDIO QUEUE!"), std::string::npos) << printed;
    loop().runFor(0.5);
    EXPECT_FALSE(sounds->player()->WasQueueStarted());
    EXPECT_TRUE(spy.events.empty());
}

TEST_F(AQSoundPlayerTest, GoingAwayLeavesASessionAnotherControllerHasTaken)
{
    // The player goes while it still holds the session: it gives it up.
    sounds = std::make_unique<AQSoundPlayer>();
    sounds.reset();
    EXPECT_FALSE(AudioSession::shared().isActive());
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), nullptr);

    // The voice controller took the session over since: it stays active and keeps its interruptions.
    AudioSession::shared().resetForTesting();
    SpeakHereController voice;
    sounds = std::make_unique<AQSoundPlayer>();
    ASSERT_EQ(AudioSessionListener::sharedListener().delegate(), sounds.get());
    voice.setCorrectSessionType(false);
    ASSERT_EQ(AudioSessionListener::sharedListener().delegate(), &voice);
    sounds.reset();
    EXPECT_TRUE(AudioSession::shared().isActive());
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), &voice);
}

} // namespace

/*
 * Exercises SpeakHereController on top of the PlaybackTest fixture's fake audio device and event
 * loop. It covers how the session category tracks microphone availability, record() and play() as
 * toggles, the queue notifications the player posts, and where a reply lands in the performance
 * recording. It also covers failed starts, interruptions and the longer-silence setting. Tests
 * typically call make(), feed capture samples to the fake, toggle recording, wait on the loop for
 * the talk buffer, and set the player up over the recorded buffer before playing. Standalone tests
 * cover AudioSessionListener's route rule and delegate, and OSTypeToStr.
 */
#include "Classes/Engine/SpeakHereController.h"
#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Engine/SpeakHereControllerDelegate.h"
#include "Platform/Audio/AudioCallFaults.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace playback;
using platform::AudioSession;

namespace {

// Delegate spy that counts audioInputChanged calls and reads audioInputAvailable() inside the
// call. This lets a test check that the controller updated its state before telling the scene.
struct SceneSpy : SpeakHereControllerDelegate {
    void audioInputChanged(SpeakHereController* controller) override
    {
        calls += 1;
        last = controller;
        availableWhenTold = controller->audioInputAvailable();
    }
    int calls = 0;
    SpeakHereController* last = nullptr;
    bool availableWhenTold = false;
};

// Half a second of quiet, `seconds` of a loud tone, then quiet: one utterance for the microphone.
Samples utterance(double seconds)
{
    // At 11025 samples a second, the leading quiet is 5512 samples (0.5 s, truncated), followed by
    // a tone of amplitude 8000 with a 60-sample period, about 184 Hz.
    Samples s(size_t(0.5 * 11025), 0);
    for (size_t i = 0; i < size_t(seconds * 11025); ++i)
        s.push_back(int16_t(std::lround(8000 * std::sin(2 * M_PI * double(i) / 60))));
    // Three seconds of trailing quiet (33075 samples) let the speech detector see the utterance
    // end. For one second of tone the total is 5512 + 11025 + 33075 = 49612 samples.
    s.resize(s.size() + 3 * 11025, 0);
    return s;
}

class SpeakHereControllerTest : public PlaybackTest {
protected:
    // Destroys the controller before the base fixture tears down, so the controller's audio work
    // ends while the fixture's fake audio and loop are still in place.
    void TearDown() override
    {
        controller.reset();
        PlaybackTest::TearDown();
    }
    void make()
    {
        controller = std::make_unique<SpeakHereController>();
        // The delegate is set only after construction, so the spy sees input changes made later.
        controller->setDelegate(&scene);
    }
    // The category is seeded with MediaPlayback, which is what comes back if the call leaves it
    // untouched. The EXPECT flags a nonzero status.
    static AudioSession::Category category()
    {
        AudioSession::Category c = AudioSession::Category::MediaPlayback;
        EXPECT_EQ(AudioSession::shared().getCategory(c), 0);
        return c;
    }
    // Captures an utterance until the reply is ready, then stops capture and sets the player up over it.
    void captureReply()
    {
        // record() is a toggle: the first call starts capture, and the second call, made once the
        // talk buffer is ready, stops it. The wait gives up after 5 s.
        fake->addCaptureSamples(utterance(1.0));
        controller->record();
        ASSERT_TRUE(controller->recorder()->IsRunning());
        ASSERT_TRUE(loop().runUntil([&] { return controller->recorder()->IsTalkBufferReady(); }, 5.0));
        controller->record();
        ASSERT_FALSE(controller->recorder()->IsRunning());
        controller->setupPlayerWithRecordBuffer();
        ASSERT_TRUE(controller->player()->IsInitialized());
    }

    SceneSpy scene;
    std::unique_ptr<SpeakHereController> controller;
};

TEST_F(SpeakHereControllerTest, SessionCategoryFollowsTheMicrophoneAndItsChanges)
{
    // Input is off before make(), so the controller starts in the media-playback category.
    fake->setInputAvailable(false);
    make();
    EXPECT_FALSE(controller->audioInputAvailable());
    EXPECT_EQ(category(), AudioSession::Category::MediaPlayback);
    EXPECT_TRUE(AudioSession::shared().isActive());
    // The controller registers itself as the process-wide session listener's delegate, which is
    // how the input changes below reach it.
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), controller.get());

    fake->setInputAvailable(true); // a headset with a microphone
    // runPending delivers the queued input change. After it, the category switches and the spy is
    // told exactly once.
    loop().runPending();
    EXPECT_TRUE(controller->audioInputAvailable());
    EXPECT_EQ(category(), AudioSession::Category::PlayAndRecord);
    EXPECT_EQ(scene.calls, 1);
    EXPECT_EQ(scene.last, controller.get());
    EXPECT_TRUE(scene.availableWhenTold);

    fake->setInputAvailable(false);
    loop().runPending();
    EXPECT_FALSE(controller->audioInputAvailable());
    EXPECT_EQ(category(), AudioSession::Category::MediaPlayback);
    EXPECT_EQ(scene.calls, 2);

    // Forced, the category is play-and-record whatever the machine has.
    controller->setCorrectSessionType(true);
    EXPECT_EQ(category(), AudioSession::Category::PlayAndRecord);
}

TEST_F(SpeakHereControllerTest, RecordTogglesCaptureAndDescribesItsFormat)
{
    make();
    EXPECT_TRUE(controller->audioInputAvailable());
    EXPECT_EQ(category(), AudioSession::Category::PlayAndRecord);
    controller->record();
    EXPECT_TRUE(controller->recorder()->IsRunning());
    // The description follows the recorder's format: one channel of linear PCM at 11025 Hz.
    EXPECT_EQ(controller->fileDescription(), "(1 ch. lpcm @ 11025 Hz)");
    controller->record();
    EXPECT_FALSE(controller->recorder()->IsRunning());
    std::string path = SpeakHereController::dataFilePath("recordedFile.caf");
    EXPECT_EQ(path.substr(path.size() - std::string("/Documents/recordedFile.caf").size()),
        "/Documents/recordedFile.caf");
    // Stopping capture leaves no file at the data file path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SpeakHereControllerTest, ReplyPlaysOnceAndASecondPlayStopsIt)
{
    make();
    captureReply();
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueStoppedNotification,
        AQPlayer::kQueueResumedNotification});
    controller->play();
    // Resumed is posted inside play() itself, before the loop runs, with the controller as the
    // notification object.
    ASSERT_EQ(spy.count(AQPlayer::kQueueResumedNotification), 1u);
    EXPECT_EQ(*std::any_cast<SpeakHereController*>(&spy.events[0].object), controller.get());
    // The queue stops on its own at the end of the buffer. Over the whole run, Started and Stopped
    // are each posted once.
    ASSERT_TRUE(loop().runUntil([&] { return !controller->player()->WasQueueStarted(); }, 20.0));
    EXPECT_EQ(spy.count(AQPlayer::kQueueStartedNotification), 1u);
    EXPECT_EQ(spy.count(AQPlayer::kQueueStoppedNotification), 1u);

    // Played again and stopped while it plays: the queue is gone, nothing more is announced.
    controller->setupPlayerWithRecordBuffer();
    controller->play();
    ASSERT_TRUE(loop().runUntil([&] { return controller->player()->IsRunning(); }, 1.0));
    spy.events.clear();
    controller->play();
    EXPECT_FALSE(controller->player()->WasQueueStarted());
    EXPECT_EQ(controller->player()->Queue(), nullptr);
    loop().runFor(0.5);
    EXPECT_TRUE(spy.events.empty());
}

// The listen-talk cycle during a performance recording: the listening span is cut out of the recording and
// the reply that follows lands where the listening began.
TEST_F(SpeakHereControllerTest, RecordedReplyFollowsTheCutListeningSpan)
{
    make();
    fake->addCaptureSamples(utterance(1.0));
    controller->record();
    SoundProcessing* processor = controller->recorder()->GetSoundProcessing();
    // Listening is marked only after the processor hears speech, so the mark falls past the
    // utterance's leading quiet and is positive.
    ASSERT_TRUE(loop().runUntil([&] { return processor->IsSpeechStarted(); }, 2.0));
    recording().markListeningStart();
    const int32_t mark = recording().startListeningAudioFrame();
    ASSERT_GT(mark, 0);
    ASSERT_TRUE(loop().runUntil([&] { return controller->recorder()->IsTalkBufferReady(); }, 5.0));
    recording().markListeningStop();
    // Marking the stop cuts the listening span out, so the recording time falls back to the mark
    // (mark / 11025 s, within one sample).
    EXPECT_NEAR(recording().recordingTime() * 11025, mark, 1.0);

    controller->record();
    controller->setupPlayerWithRecordBuffer();
    // The reply is what the processor holds from the utterance; more than 5000 samples are needed
    // to search for it.
    Samples reply = readAll(*processor);
    ASSERT_GT(reply.size(), 5000u);
    controller->play();
    ASSERT_TRUE(loop().runUntil([&] { return !controller->player()->WasQueueStarted(); }, 20.0));

    // Reads the whole recording and finds the reply in it. Every sample before that position is
    // zero.
    Samples all = recorded(0, size_t(AnimRecording::kNumberOfFramesMax));
    long at = find(all, reply);
    ASSERT_GE(at, 0);
    EXPECT_NEAR(double(at), double(mark), 1.0);
    EXPECT_EQ(Samples(all.begin(), all.begin() + at), Samples(size_t(at), 0));
}

TEST_F(SpeakHereControllerTest, FailedStartsAreReportedAndEndAtOnce)
{
    make();
    NotificationSpy spy({AQPlayer::kQueueResumedNotification});
    // With no recorded buffer set up, play() fails to start: it prints the error and posts no
    // Resumed.
    testing::internal::CaptureStderr();
    controller->play();
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("ERROR STARTING AUDIO QUEUE! "), std::string::npos) << printed;
    EXPECT_FALSE(controller->player()->WasQueueStarted());
    EXPECT_TRUE(spy.events.empty());

    // A queue that refuses to start: the scene's wait for the sound ends at once.
    captureReply();
    // Injects an I/O error into the output start call. It is cleared right after play(), so only
    // that call sees it.
    platform::AudioCallFaults::set(platform::AudioCallFaults::Call::OutputStart, platform::AudioError::kIO);
    testing::internal::CaptureStderr();
    controller->play();
    printed = testing::internal::GetCapturedStderr();
    platform::AudioCallFaults::clear();
    EXPECT_NE(printed.find("ERROR STARTING AUDIO QUEUE! " + std::to_string(platform::AudioError::kIO)),
        std::string::npos)
        << printed;
    EXPECT_FALSE(controller->player()->WasQueueStarted());
    // Half a second of loop time shows that no late start follows the failure.
    loop().runFor(0.5);
    EXPECT_FALSE(controller->player()->WasQueueStarted());
    EXPECT_TRUE(spy.events.empty());
}

TEST_F(SpeakHereControllerTest, InterruptionDuringCaptureStopsItForGood)
{
    make();
    controller->record();
    // runPending delivers the interruption. Capture stops, and the end of the interruption does
    // not restart it. playbackWasInterrupted stays false because nothing was playing.
    AudioSession::shared().simulateInterruption(AudioSession::kBeginInterruption);
    loop().runPending();
    EXPECT_FALSE(controller->recorder()->IsRunning());
    AudioSession::shared().simulateInterruption(AudioSession::kEndInterruption);
    loop().runPending();
    EXPECT_FALSE(controller->recorder()->IsRunning());
    EXPECT_FALSE(controller->playbackWasInterrupted());
}

// The interruption silences the reply where it is; its end resumes it from there, so the whole reply is
// heard once, with the interruption's silence inside it.
TEST_F(SpeakHereControllerTest, InterruptionDuringPlaybackIsAnnouncedAndPlaybackResumes)
{
    make();
    captureReply();
    // Copies the processor's buffered reply. The vector is sized 64 samples past writeIndex, then
    // cut to the count ReadFromBuffer returns. More than 11025 samples means over a second of
    // reply.
    Samples reply(size_t(controller->recorder()->GetSoundProcessing()->writeIndex()) + 64);
    reply.resize(
        size_t(controller->recorder()->GetSoundProcessing()->ReadFromBuffer(reply.data(), 0, int32_t(reply.size()))));
    ASSERT_GT(reply.size(), 11025u);
    // Clears earlier output so the search below sees only this playback. Playing 0.3 s before the
    // interruption leaves part of the reply unheard.
    fake->clearPlayedSamples();
    controller->play();
    ASSERT_TRUE(loop().runUntil([&] { return controller->player()->IsRunning(); }, 1.0));
    loop().runFor(0.3);

    NotificationSpy spy({AQPlayer::kQueueStoppedNotification, AQPlayer::kQueueResumedNotification});
    // Beginning the interruption stops the queue, posts Stopped with the controller as its object,
    // and sets playbackWasInterrupted.
    AudioSession::shared().simulateInterruption(AudioSession::kBeginInterruption);
    loop().runPending();
    ASSERT_EQ(spy.events.size(), 1u);
    EXPECT_EQ(spy.events[0].name, AQPlayer::kQueueStoppedNotification);
    EXPECT_EQ(*std::any_cast<SpeakHereController*>(&spy.events[0].object), controller.get());
    EXPECT_TRUE(controller->playbackWasInterrupted());
    loop().runFor(1.0);

    // Ending the interruption posts Resumed, clears the flag and restarts the queue, which then
    // runs to the end of the reply.
    AudioSession::shared().simulateInterruption(AudioSession::kEndInterruption);
    loop().runPending();
    ASSERT_EQ(spy.events.size(), 2u);
    EXPECT_EQ(spy.events[1].name, AQPlayer::kQueueResumedNotification);
    EXPECT_FALSE(controller->playbackWasInterrupted());
    EXPECT_TRUE(controller->player()->WasQueueStarted());
    ASSERT_TRUE(loop().runUntil([&] { return !controller->player()->WasQueueStarted(); }, 20.0));

    const Samples& played = fake->playedSamples();
    // Locates the reply by its first 200 samples, then walks the played output and the reply
    // together while they match.
    auto at = std::search(played.begin(), played.end(), reply.begin(), reply.begin() + 200);
    ASSERT_NE(at, played.end()) << "the reply was heard";
    size_t i = size_t(at - played.begin()), k = 0;
    while (k < reply.size() && i < played.size() && played[i] == reply[k])
        ++i, ++k;
    EXPECT_GT(k, 2000u) << "heard up to the interruption";
    EXPECT_LT(k, reply.size()) << "the interruption silenced the rest";
    size_t silence = 0;
    // Counts zeros until the output turns nonzero or equals the next reply sample. A zero at the
    // resume point therefore counts as reply rather than silence.
    while (i < played.size() && played[i] == 0 && played[i] != reply[k])
        ++i, ++silence;
    // 0.9 * 11025 truncates to 9922 samples, a margin below the 1.0 s the loop ran during the
    // interruption.
    EXPECT_GE(silence, size_t(0.9 * 11025)) << "nothing is heard during the interruption";
    while (k < reply.size() && i < played.size() && played[i] == reply[k])
        ++i, ++k;
    EXPECT_EQ(k, reply.size()) << "the reply resumes where the interruption stopped it";

    // Not playing: an interruption changes nothing.
    spy.events.clear();
    AudioSession::shared().simulateInterruption(AudioSession::kBeginInterruption);
    AudioSession::shared().simulateInterruption(AudioSession::kEndInterruption);
    loop().runPending();
    EXPECT_TRUE(spy.events.empty());
}

TEST_F(SpeakHereControllerTest, LongerSilenceSettingWaitsThirtyQuietBuffers)
{
    for (bool longer : {false, true}) {
        SCOPED_TRACE(longer);
        // Set before each make(). The session is reset so each pass sets it up afresh instead of
        // reporting a second set-up.
        platform::UserDefaults::standard().setBool(longer, "longer_silence_listen");
        AudioSession::shared().resetForTesting();
        make();
        SoundProcessing* processor = controller->recorder()->GetSoundProcessing();
        // 1103 samples are about 0.1 s at 11025 Hz. The loud buffer is a square wave of ±8000 that
        // flips every 25 samples.
        Samples quiet(1103, 0), loud(1103);
        for (size_t i = 0; i < loud.size(); ++i)
            loud[i] = int16_t((i / 25) % 2 ? 8000 : -8000);
        for (int i = 0; i < SoundProcessing::kNoisePeakCount; ++i) // the room, measured first
            processor->Add16BitData(quiet.data(), 1103);
        processor->Add16BitData(loud.data(), 1103);
        ASSERT_TRUE(processor->IsSpeechStarted());
        int quietBuffers = 0;
        // The count is the number of quiet buffers until IsSpeechEnded: 5 by default and 30 with
        // the longer setting. The cap of 100 ends the loop if speech never ends.
        while (!processor->IsSpeechEnded() && quietBuffers < 100) {
            processor->Add16BitData(quiet.data(), 1103);
            ++quietBuffers;
        }
        EXPECT_EQ(quietBuffers, longer ? 30 : 5);
        // The controller is destroyed inside the loop, so the next pass's make() builds a new one
        // after the session reset.
        controller.reset();
    }
}

TEST_F(SpeakHereControllerTest, SecondSessionSetUpIsReportedAndTheControllerStillWorks)
{
    make();
    testing::internal::CaptureStderr();
    // A second controller made while the first exists prints the session set-up error, yet it
    // still starts capture. Its second record() stops capture before it goes out of scope.
    SpeakHereController second;
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("ERROR INITIALIZING AUDIO SESSION! "), std::string::npos) << printed;
    second.record();
    EXPECT_TRUE(second.recorder()->IsRunning());
    second.record();
}

TEST(AudioSessionListenerTest, SpeakerIsForcedOnlyWhereTheVoiceWouldGoToTheEarpiece)
{
    struct Row {
        const char* route;
        bool podTouch;
        bool speaker;
    };
    // A receiver route always needs the speaker, and a headset needs it only on a pod touch. A
    // speaker route or an empty route never does.
    for (Row r : {Row{"ReceiverAndMicrophone", false, true}, Row{"ReceiverAndMicrophone", true, true},
             Row{"HeadsetInOut", true, true}, Row{"HeadsetInOut", false, false},
             Row{"SpeakerAndMicrophone", true, false}, Row{"", false, false}}) {
        EXPECT_EQ(AudioSessionListener::routeNeedsSpeaker(r.route, r.podTouch), r.speaker) << r.route << r.podTouch;
    }
    EXPECT_FALSE(AudioSessionListener::isPodTouch()); // a desktop is no music player
}

TEST(AudioSessionListenerTest, InterruptionsGoToTheLastDelegateOnly)
{
    struct Listener : AudioSessionListenerDelegate {
        void asInterruptionListener(uint32_t state) override { states.push_back(state); }
        std::vector<uint32_t> states;
    } first, second;
    // setDelegate replaces the single delegate, so each callDelegate reaches only the delegate set
    // last. With nullptr set, the call reaches neither listener.
    AudioSessionListener::setDelegate(&first);
    AudioSessionListener::callDelegate(1);
    AudioSessionListener::setDelegate(&second);
    AudioSessionListener::callDelegate(0);
    AudioSessionListener::setDelegate(nullptr);
    AudioSessionListener::callDelegate(1);
    EXPECT_EQ(first.states, std::vector<uint32_t>{1});
    EXPECT_EQ(second.states, std::vector<uint32_t>{0});
}

TEST(OSTypeToStrTest, PrintableBytesAsTheyAreOthersEscaped)
{
    struct Row {
        uint32_t code;
        const char* text;
    };
    // Bytes are written most significant first. Printable ones appear as they are; other bytes,
    // and the backslash, appear as \x followed by two lowercase hex digits.
    for (Row r : {Row{0x6C70636D, "lpcm"}, Row{0x6C70006D, "lp\\x00m"}, Row{0x5C616263, "\\x5cabc"},
             Row{0xFFFFFFFF, "\\xff\\xff\\xff\\xff"}}) {
        // 17 chars hold the worst case: four four-character escapes plus the terminator.
        char buffer[17];
        EXPECT_STREQ(OSTypeToStr(buffer, sizeof buffer, r.code), r.text);
    }
    // Six chars hold five characters and the terminator. The escape and a take all five, so b is
    // dropped, while abcd fits in four.
    char small[6];
    EXPECT_STREQ(OSTypeToStr(small, sizeof small, 0x00616263), "\\x00a"); // cut before a piece that does not fit
    EXPECT_STREQ(OSTypeToStr(small, sizeof small, 0x61626364), "abcd");
}

} // namespace

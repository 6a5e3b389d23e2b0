/*
 * Exercises AQPlayer against the PlaybackTest fixture's fake audio device, advancing time with the
 * fixture's run loop. Each player is built from one source: a sound-processing reply, a WAV file
 * or an AnimRecording. It is then started, paused, stopped or disposed. The tests check what the
 * fake speaker played, what the recording captured, and which started and stopped notifications
 * were posted. AudioCallFaults makes single platform calls fail, so that set-up, start and stop
 * failures can be checked for printed errors and for leaving no queue behind.
 */
#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Platform/Audio/AudioCallFaults.h"
#include "Support/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace playback;
using platform::AudioCallFaults;
using platform::AudioStreamDescription;
using platform::Clock;

namespace {

// Adds nothing of its own; the fake device, loop, folder and recording helpers used below come
// from PlaybackTest.
class AQPlayerTest : public PlaybackTest { };

// Each row is a packet shape for 0.1 s of audio. Bytes are clamped to 16384..65536 unless one
// packet is larger, and packets = bytes / packetSize. For example, 2-byte packets at 11025 Hz need
// 1102.5 × 2 = 2205 bytes, raised to 16384, giving 8192 packets; at 441000 Hz they need 88200, cut
// to 65536, giving 32768. A zero framesPerPacket takes the 65536 ceiling (1000-byte packets give
// 65), and a 100000-byte packet gets a one-packet buffer of its own size.
TEST(AQPlayerBufferSize, FollowsThePacketShapeWithinSixteenAndSixtyFourKiB)
{
    // packetSize, framesPerPacket and rate shape the input; bytes and packets are the expected
    // results.
    struct Row {
        uint32_t packetSize, framesPerPacket;
        double rate;
        uint32_t bytes, packets;
    };
    for (Row r : {Row{2, 1, 11025, 16384, 8192}, Row{4, 1, 11025, 16384, 4096}, Row{34, 64, 11025, 16384, 481},
             Row{1000, 0, 11025, 65536, 65}, Row{100000, 0, 11025, 100000, 1}, Row{100, 1, 44100, 65536, 655},
             Row{2, 1, 441000, 65536, 32768}}) {
        // Only framesPerPacket is overridden; the packet size is passed to the call separately.
        AudioStreamDescription format = AudioStreamDescription::signedIntegerPCM(r.rate, 1, 16);
        format.framesPerPacket = r.framesPerPacket;
        uint32_t bytes = 0, packets = 0;
        AQPlayer::CalculateBytesForTime(format, r.packetSize, 0.1, &bytes, &packets);
        EXPECT_EQ(bytes, r.bytes) << r.packetSize << "/" << r.framesPerPacket;
        EXPECT_EQ(packets, r.packets) << r.packetSize << "/" << r.framesPerPacket;
    }
}

TEST_F(AQPlayerTest, ReplyPlaysToTheEndAndTheRecorderGetsExactlyItsSamples)
{
    auto processor = makeProcessor();
    speak(*processor, 20);
    Samples reply = readAll(*processor);
    // Over 22050 samples, two seconds at 11025 Hz, so two one-second buffers cannot hold the whole
    // reply.
    ASSERT_GT(reply.size(), 22050u);
    ASSERT_LT(reply.size(), 33075u); // three one-second buffers hold it all

    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueStoppedNotification});
    AQPlayer player;
    player.CreateQueueForSoundProcessingBuffer(processor.get(), AQRecorder::GetRecordingAudioFormat());
    ASSERT_TRUE(player.IsInitialized());

    loop().runFor(1.0); // one second into the recording
    ASSERT_EQ(player.StartQueue(false), 0);
    // Priming at start has already read every packet of the reply, so the current packet equals
    // its length.
    EXPECT_EQ(player.CurrentPacket(), int64_t(reply.size()));
    EXPECT_TRUE(player.WasQueueStarted());
    EXPECT_FALSE(player.IsRunning());
    EXPECT_TRUE(spy.events.empty()); // not before the sound really starts

    // The start notification arrives only once the queue runs. Its object is a double equal to the
    // posting clock, within about 0.1 s of the one-second mark.
    ASSERT_TRUE(loop().runUntil([&] { return player.IsRunning(); }, 1.0));
    ASSERT_EQ(spy.count(AQPlayer::kQueueStartedNotification), 1u);
    const double* reported = std::any_cast<double>(&spy.events[0].object);
    ASSERT_NE(reported, nullptr);
    const double startTime = *reported;
    EXPECT_DOUBLE_EQ(startTime, spy.events[0].clock);
    EXPECT_GE(startTime, 1.0);
    EXPECT_LE(startTime, 1.1 + 1e-9);

    // WasQueueStarted drops back once the queue stops on its own after its last buffer; the stop
    // notification carries no object.
    ASSERT_TRUE(loop().runUntil([&] { return !player.WasQueueStarted(); }, 10.0));
    EXPECT_EQ(spy.count(AQPlayer::kQueueStartedNotification), 1u);
    ASSERT_EQ(spy.count(AQPlayer::kQueueStoppedNotification), 1u);
    EXPECT_FALSE(spy.events.back().object.has_value());
    // It ends once the last sample has been heard.
    EXPECT_NEAR(spy.events.back().clock - startTime, double(reply.size()) / 11025, 0.2);

    // The speaker played the reply once, whole; the recorder holds it from the moment it started.
    long at = find(fake->playedSamples(), reply);
    ASSERT_GE(at, 0);
    // A second match anywhere after the first would mean the reply was played twice.
    EXPECT_EQ(find(Samples(fake->playedSamples().begin() + at + 1, fake->playedSamples().end()), reply), -1);
    // The second before the start is recorded as 11025 zeros and the reply follows it exactly, so
    // the recording length is 11025 plus the reply.
    EXPECT_EQ(recorded(0, 11025), Samples(11025, 0));
    EXPECT_EQ(recorded(11025, reply.size()), reply);
    EXPECT_EQ(recording().currentAudioFrame(), int32_t(11025 + reply.size()));
}

TEST_F(AQPlayerTest, SoundFilePlaysInFileSizedBuffersAndPlaysAgain)
{
    Samples sound = ramp(20000);
    std::string path = writeWav(folder / "bark.wav", sound);
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueStoppedNotification});
    AQPlayer player;
    player.CreateQueueForFile(path);
    ASSERT_TRUE(player.IsInitialized());
    ASSERT_EQ(player.FilePath(), std::optional<std::string>(path));

    // Volume is set before the start and must apply to the played samples of both plays and still
    // read back at the end.
    ASSERT_EQ(player.SetQueueVolume(0.5f), 0);
    ASSERT_EQ(player.StartQueue(false), 0);
    EXPECT_EQ(player.CurrentPacket(), 20000); // 8192 + 8192 + 3616
    ASSERT_TRUE(loop().runUntil([&] { return !player.WasQueueStarted(); }, 5.0));
    EXPECT_EQ(recorded(0, 30000), sound);
    EXPECT_FALSE(player.IsLooping());

    // Played again, it starts over from its first sample.
    fake->clearPlayedSamples();
    // Starting again without resume after the queue stopped replays from sample 0.
    ASSERT_EQ(player.StartQueue(false), 0);
    ASSERT_TRUE(loop().runUntil([&] { return !player.WasQueueStarted(); }, 5.0));
    EXPECT_EQ(spy.count(AQPlayer::kQueueStartedNotification), 2u);
    EXPECT_EQ(spy.count(AQPlayer::kQueueStoppedNotification), 2u);
    EXPECT_FALSE(player.IsLooping());
    // At the volume it was given, both times.
    Samples half(sound.size());
    // Expected samples at half volume; the int16_t cast truncates toward zero, so 7 becomes 3.
    std::transform(sound.begin(), sound.end(), half.begin(), [](int16_t s) { return int16_t(s * 0.5f); });
    EXPECT_GE(find(fake->playedSamples(), half), 0);
    EXPECT_FLOAT_EQ(player.Queue()->volume(), 0.5f);
}

TEST_F(AQPlayerTest, ResumeContinuesAtThePausedSampleWithoutRefilling)
{
    Samples sound = ramp(30000);
    AQPlayer player;
    player.CreateQueueForFile(writeWav(folder / "long.wav", sound));
    ASSERT_EQ(player.StartQueue(false), 0);
    loop().runFor(1.0);
    ASSERT_EQ(player.PauseQueue(), 0);
    loop().runFor(0.05);
    // The position is read after the pause and must not move when the queue resumes.
    int64_t packet = player.CurrentPacket();
    size_t heardBeforePause = fake->playedSamples().size();
    loop().runFor(2.0);
    EXPECT_TRUE(player.IsRunning()); // a paused queue still counts as running

    // Resuming continues with the buffers the paused queue still holds, so no packet is read.
    ASSERT_EQ(player.StartQueue(true), 0);
    EXPECT_EQ(player.CurrentPacket(), packet);
    ASSERT_TRUE(loop().runUntil([&] { return !player.WasQueueStarted(); }, 5.0));

    // Without the pause's silence, the speaker played the sound exactly once, with nothing skipped.
    Samples played;
    // Dropping zeros removes the pause's silence and leaves only the sound's samples to compare.
    for (int16_t s : fake->playedSamples())
        if (s != 0)
            played.push_back(s);
    EXPECT_EQ(played, sound);
    EXPECT_GT(heardBeforePause, 0u);

    // Without resume, the sound starts over.
    fake->clearPlayedSamples();
    // Without resume, a paused queue restarts from its first sample.
    ASSERT_EQ(player.StartQueue(false), 0);
    loop().runFor(0.5);
    ASSERT_EQ(player.PauseQueue(), 0);
    ASSERT_EQ(player.StartQueue(false), 0);
    ASSERT_TRUE(loop().runUntil([&] { return !player.WasQueueStarted(); }, 5.0));
    Samples second(fake->playedSamples());
    // The first 2000 samples locate where the interrupted play began; a full copy of the sound
    // must follow it, so the replay started over at sample 0.
    long first = find(second, Samples(sound.begin(), sound.begin() + 2000));
    ASSERT_GE(first, 0);
    EXPECT_GE(find(Samples(second.begin() + first + 1, second.end()), sound), 0);
}

TEST_F(AQPlayerTest, StoppedQueueResumesFromTheFirstSampleNotHeard)
{
    Samples sound = ramp(30000);
    AQPlayer player;
    player.CreateQueueForFile(writeWav(folder / "long.wav", sound));
    ASSERT_EQ(player.StartQueue(false), 0);
    loop().runFor(0.55);
    ASSERT_EQ(player.StopQueue(), 0);
    EXPECT_LT(player.CurrentPacket(), 30000);
    // Stopping rewinds the current packet to a buffer boundary: a multiple of the 8192 packets a
    // 16384-byte buffer holds, below the 30000-packet end.
    EXPECT_EQ(player.CurrentPacket() % 8192, 0);
    ASSERT_EQ(player.StartQueue(true), 0);
    ASSERT_TRUE(loop().runUntil([&] { return !player.WasQueueStarted(); }, 5.0));
    // After resuming, every sample from packet 16384 on is played in one unbroken run.
    EXPECT_GE(find(fake->playedSamples(), Samples(sound.begin() + 16384, sound.end())), 0);
}

TEST_F(AQPlayerTest, ReplayOfARecordingPlaysItsAudioToTheEnd)
{
    AnimRecording performance;
    performance.startRecording();
    Samples sound = ramp(15000, 7);
    performance.addAudio(sound.data(), int32_t(sound.size()));
    Clock::advance(1.0);
    performance.stopRecording(); // the second heard, filled up to 2 s of audio
    // Only the first 11025 samples, the one second that passed on the clock, are expected in
    // playback.
    sound.resize(11025);
    ASSERT_EQ(performance.currentAudioFrame(), 22050);

    AQPlayer player;
    player.CreateQueueForAnimRecordingBuffer(&performance, AQRecorder::GetRecordingAudioFormat());
    ASSERT_EQ(player.StartQueue(false), 0);
    // Priming reads all 22050 frames of the recording at start.
    EXPECT_EQ(player.CurrentPacket(), 22050);
    ASSERT_TRUE(loop().runUntil([&] { return !player.WasQueueStarted(); }, 5.0));
    EXPECT_GE(find(fake->playedSamples(), sound), 0);
}

TEST_F(AQPlayerTest, MissingOrForeignFilesAreRefusedAndAStartFailsAtOnce)
{
    std::string stereo = writeWav(folder / "stereo.wav", ramp(4000),
        AudioStreamDescription::signedIntegerPCM(11025, 2, 16));
    std::string fast = writeWav(folder / "fast.wav", ramp(4000),
        AudioStreamDescription::signedIntegerPCM(22050, 1, 16));
    // Covers a missing file, a stereo file, a 22050 Hz file and an empty path; each must be
    // refused at creation.
    for (const std::string& path : {(folder / "missing.wav").string(), stereo, fast, std::string()}) {
        SCOPED_TRACE(path);
        NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueStoppedNotification});
        AQPlayer player;
        testing::internal::CaptureStderr();
        player.CreateQueueForFile(path);
        std::string printed = testing::internal::GetCapturedStderr();
        // The empty path fails before any file is opened, so it prints its own message.
        EXPECT_NE(printed.find(path.empty() ? "can't parse file path" : "Error: can't open file ("), std::string::npos)
            << printed;
        EXPECT_FALSE(player.IsInitialized());
        EXPECT_EQ(player.Queue(), nullptr);
        EXPECT_FALSE(player.FilePath().has_value());
        // With no queue, a start fails at once, and no notification follows even after the loop
        // runs.
        EXPECT_NE(player.StartQueue(false), 0);
        EXPECT_FALSE(player.WasQueueStarted());
        loop().runFor(0.3);
        EXPECT_TRUE(spy.events.empty());
    }
    // Nothing from any refused player reached the recording.
    EXPECT_EQ(recording().currentAudioFrame(), 0);
}

TEST_F(AQPlayerTest, QueueSetUpFailuresArePrintedAndLeaveNoQueue)
{
    struct Row {
        AudioCallFaults::Call call;
        const char* printed;
    };
    std::string path = writeWav(folder / "bark.wav", ramp(5000));
    for (Row r : {Row{AudioCallFaults::Call::OutputNew, "Error: AudioQueueNew failed ('nodv')"},
             Row{AudioCallFaults::Call::OutputAddPropertyListener, "Error: adding property listener ('nodv')"},
             Row{AudioCallFaults::Call::OutputAllocateBuffer, "Error: AudioQueueAllocateBuffer failed ('nodv')"},
             Row{AudioCallFaults::Call::OutputSetVolume, "Error: set queue volume ('nodv')"}}) {
        SCOPED_TRACE(r.printed);
        // The fault is armed before creation and cleared right after it, so it hits only this
        // player's set-up.
        AudioCallFaults::set(r.call, platform::AudioError::kNoDevice);
        AQPlayer player;
        testing::internal::CaptureStderr();
        player.CreateQueueForFile(path);
        std::string printed = testing::internal::GetCapturedStderr();
        AudioCallFaults::clear();
        EXPECT_NE(printed.find(r.printed), std::string::npos) << printed;
        EXPECT_FALSE(player.IsInitialized());
        EXPECT_EQ(player.Queue(), nullptr);
        EXPECT_NE(player.StartQueue(false), 0);
        EXPECT_FALSE(player.WasQueueStarted());
    }
}

TEST_F(AQPlayerTest, FailedStartEndsTheWaitAndDisposesTheQueue)
{
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueStoppedNotification});
    AQPlayer player;
    player.CreateQueueForFile(writeWav(folder / "bark.wav", ramp(5000)));
    AudioCallFaults::set(AudioCallFaults::Call::OutputStart, platform::AudioError::kIO);
    // A failed start returns the platform error unchanged and disposes the queue, so even a later
    // start fails until a queue is created again.
    EXPECT_EQ(player.StartQueue(false), platform::AudioError::kIO);
    AudioCallFaults::clear();
    EXPECT_FALSE(player.WasQueueStarted());
    EXPECT_EQ(player.Queue(), nullptr);
    EXPECT_FALSE(player.IsInitialized());
    loop().runFor(1.0);
    EXPECT_TRUE(spy.events.empty());
    EXPECT_NE(player.StartQueue(false), 0);

    // A stop the queue refuses is printed; one on a queue that is gone is not.
    player.CreateQueueForFile(writeWav(folder / "bark.wav", ramp(5000)));
    ASSERT_EQ(player.StartQueue(false), 0);
    // Both refusals are returned to the caller, but only the kIO one must appear in the printed
    // output.
    AudioCallFaults::set(AudioCallFaults::Call::OutputStop, platform::AudioError::kIO);
    testing::internal::CaptureStderr();
    EXPECT_EQ(player.StopQueue(), platform::AudioError::kIO);
    AudioCallFaults::set(AudioCallFaults::Call::OutputStop, platform::AudioError::kParam);
    EXPECT_EQ(player.StopQueue(), platform::AudioError::kParam);
    std::string printed = testing::internal::GetCapturedStderr();
    AudioCallFaults::clear();
    EXPECT_NE(printed.find("ERROR STOPPING QUEUE! " + std::to_string(platform::AudioError::kIO)), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("ERROR STOPPING QUEUE! -50"), std::string::npos) << printed;
}

TEST_F(AQPlayerTest, StartWithNothingToPlayReportsStoppedAtOnce)
{
    auto processor = makeProcessor(); // no speech: no reply
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueStoppedNotification});
    AQPlayer player;
    player.CreateQueueForSoundProcessingBuffer(processor.get(), AQRecorder::GetRecordingAudioFormat());
    // With no reply, the start still returns 0; the stop notification comes on the loop's next
    // pass, with no start notification.
    ASSERT_EQ(player.StartQueue(false), 0);
    loop().runPending();
    EXPECT_FALSE(player.WasQueueStarted());
    EXPECT_EQ(spy.count(AQPlayer::kQueueStoppedNotification), 1u);
    EXPECT_EQ(spy.count(AQPlayer::kQueueStartedNotification), 0u);
}

TEST_F(AQPlayerTest, StopCutsAtOnceAndDisposeForgetsTheQueue)
{
    Samples sound = ramp(30000);
    std::string path = writeWav(folder / "long.wav", sound);
    NotificationSpy spy({AQPlayer::kQueueStartedNotification, AQPlayer::kQueueStoppedNotification});
    AQPlayer player;
    player.CreateQueueForFile(path);
    ASSERT_EQ(player.StartQueue(false), 0);
    loop().runFor(0.5);
    ASSERT_TRUE(player.IsRunning());
    ASSERT_EQ(player.StopQueue(), 0);
    // Running pending work delivers the stop notification and clears WasQueueStarted.
    loop().runPending();
    EXPECT_FALSE(player.WasQueueStarted());
    EXPECT_EQ(spy.count(AQPlayer::kQueueStoppedNotification), 1u);
    size_t heard = fake->playedSamples().size();
    loop().runFor(1.0);
    // Everything played after the stop is silence, so no buffered audio plays out.
    for (size_t i = heard; i < fake->playedSamples().size(); ++i)
        ASSERT_EQ(fake->playedSamples()[i], 0);

    // DisposeQueue(false) drops the queue but keeps the file path; DisposeQueue(true) clears the
    // path too.
    player.DisposeQueue(false);
    EXPECT_EQ(player.FilePath(), std::optional<std::string>(path));
    EXPECT_EQ(player.StopQueue(), platform::AudioError::kParam); // gone: not an error worth printing
    player.DisposeQueue(true);
    EXPECT_FALSE(player.FilePath().has_value());
}

} // namespace

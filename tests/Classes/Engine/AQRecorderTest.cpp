/*
 * Drives AQRecorder through a fake capture device and the main run loop under a manual clock. It
 * checks how the recorder's SoundProcessing detects speech, ends it after a quiet run, and
 * prepares a slowed, pitch-shifted reply. The fixture gives each test a temporary home folder and
 * a fake device. listenTo swaps in a device fed a given stream and starts recording, and readReply
 * drains the processor's buffer. Scripted streams open with SoundProcessing::kNoisePeakCount
 * silent buffers of room before any tone. Further tests cover ignored input, failed starts,
 * restarts and a dropped reply.
 */
#include "Classes/Engine/AQRecorder.h"
#include "Classes/fft/SoundProcessing.h"
#include "Classes/fft/TalkAnimationSink.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/FakeAudioDevice.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "SpokenUtterance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using platform::AudioEngine;
using platform::Clock;
using platform::FakeAudioDevice;
using platform::RunLoop;

namespace {

// One capture buffer in frames: 0.1 s at 11025 Hz is 1102.5, rounded up to 1103, which is the 2206
// bytes ComputeRecordBufferSize gives below.
constexpr size_t kBuffer = 1103;

// Counts how often levels are handed over and keeps the count passed in the last hand-over.
struct CountingSink : TalkAnimationSink {
    void setAudioChunks(const int32_t*, int32_t count, int32_t) override
    {
        calls += 1;
        lastCount = count;
    }
    int calls = 0;
    int32_t lastCount = 0;
};

class AQRecorderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries the process id, so runs in different processes get separate
        // folders.
        m_folder = std::filesystem::temp_directory_path() / ("aqrecorder-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        platform::Paths::setHome(m_folder.string());
        Clock::useManual();
        device = &AudioEngine::shared().installFakeDevice();
    }
    void TearDown() override
    {
        // The recorder is destroyed before its home folder is removed.
        recorder.reset();
        std::filesystem::remove_all(m_folder);
    }

    void makeRecorder() { recorder = std::make_unique<AQRecorder>(); }
    // A fresh microphone that hears `stream`, and a recorder capturing from it.
    void listenTo(const std::vector<int16_t>& stream)
    {
        // The recorder is released before the engine reset, and the new device's samples are
        // queued before recording starts, so capture begins at the stream's first sample.
        recorder.reset();
        AudioEngine::shared().reset();
        device = &AudioEngine::shared().installFakeDevice();
        device->addCaptureSamples(stream);
        makeRecorder();
        recorder->StartRecord("recordedFile.caf");
    }
    // Runs the room until the reply is ready or `limit` seconds pass; answers the seconds it took.
    double runUntilReady(double limit)
    {
        // Elapsed time is measured on Clock::monotonic, the clock switched to manual in SetUp.
        double start = Clock::monotonic();
        RunLoop::main().runUntil([&] { return recorder->IsTalkBufferReady(); }, limit);
        return Clock::monotonic() - start;
    }
    std::vector<int16_t> readReply()
    {
        SoundProcessing* processor = recorder->GetSoundProcessing();
        std::vector<int16_t> out, chunk(11025);
        uint32_t position = 0;
        // ReadFromBuffer returns how many samples it copied; zero ends the loop, and the position
        // advances by each count.
        while (int32_t n = processor->ReadFromBuffer(chunk.data(), position, int32_t(chunk.size()))) {
            out.insert(out.end(), chunk.begin(), chunk.begin() + n);
            position += uint32_t(n);
        }
        return out;
    }

    std::filesystem::path m_folder;
    FakeAudioDevice* device = nullptr;
    std::unique_ptr<AQRecorder> recorder;
};

// Sine filling whole buffers; the default 100-sample period is 110.25 Hz at 11025 Hz, peaking at
// 8000.
std::vector<int16_t> toneBuffers(int buffers, double period = 100, double amplitude = 8000)
{
    std::vector<int16_t> s(kBuffer * size_t(buffers));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * double(i) / period)));
    return s;
}

TEST(AQRecorderFormatTest, VoiceFormatAndBufferSizes)
{
    platform::AudioStreamDescription f = AQRecorder::GetRecordingAudioFormat();
    EXPECT_EQ(f.sampleRate, 11025.0);
    EXPECT_EQ(f.formatID, platform::fourCharCode("lpcm"));
    EXPECT_EQ(f.formatFlags, 12u);
    EXPECT_EQ(f.bytesPerPacket, 2u);
    EXPECT_EQ(f.framesPerPacket, 1u);
    EXPECT_EQ(f.bytesPerFrame, 2u);
    EXPECT_EQ(f.channelsPerFrame, 1u);
    EXPECT_EQ(f.bitsPerChannel, 16u);
    EXPECT_EQ(f.reserved, 0u);

    AQRecorder recorder;
    EXPECT_TRUE(recorder.RecordFormat() == f);
    EXPECT_FALSE(recorder.IsRunning());
    EXPECT_FALSE(recorder.IsTalkBufferReady());
    EXPECT_FALSE(recorder.IsIgnoringInput());
    EXPECT_EQ(recorder.GetSoundProcessing()->binCapacity(), 150);
    // For 0.1 s of 16-bit mono at 11025 Hz, 1102.5 frames round up to 1103, times 2 bytes is 2206;
    // one second gives 22050.
    EXPECT_EQ(recorder.ComputeRecordBufferSize(f, 0.1f), 2206);
    EXPECT_EQ(recorder.ComputeRecordBufferSize(f, 1.0f), 22050);

    // A compressed format needs the queue's packet size; without a queue that fails and gives 0.
    platform::AudioStreamDescription compressed = f;
    // Zero bytes per frame with 1024 frames per packet makes the format count as compressed.
    compressed.bytesPerFrame = 0;
    compressed.framesPerPacket = 1024;
    testing::internal::CaptureStderr();
    EXPECT_EQ(recorder.ComputeRecordBufferSize(compressed, 0.1f), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: couldn't get queue's maximum output packet size ("),
        std::string::npos);
}

// A sentence spoken over a quiet room, through the capture queue: detected, ended after the quiet run,
// and read out at full level, slowed by 0.7 and shifted by the pitch the estimation chose.
TEST_F(AQRecorderTest, RealUtteranceBecomesTheCharactersVoice)
{
    struct Row {
        int espeakPitch;
    };
    // Each row renders the sentence at one espeak pitch, so detection and pitch shift are checked
    // on two voices.
    for (Row row : {Row{50}, Row{99}}) {
        SCOPED_TRACE("espeak pitch " + std::to_string(row.espeakPitch));
        std::string error;
        spoken::Utterance u = spoken::make(m_folder / "speech", "The quick brown fox jumps over the lazy dog",
            row.espeakPitch, error);
        // make reports failure only through the error string, which must stay empty.
        ASSERT_TRUE(error.empty()) << error;

        listenTo(u.stream);
        ASSERT_TRUE(recorder->IsRunning());
        SoundProcessing* processor = recorder->GetSoundProcessing();

        // started and ended hold the capture time, in seconds of frames heard, at which the
        // processor first reported each state.
        double started = -1, ended = -1;
        double t0 = Clock::monotonic();
        RunLoop::main().runUntil(
            [&] {
                double heard = double(device->captureFramesHeard()) / spoken::kRate;
                if (started < 0 && processor->IsSpeechStarted())
                    started = heard;
                if (ended < 0 && processor->IsSpeechEnded())
                    ended = heard;
                return recorder->IsTalkBufferReady();
            },
            10.0);
        ASSERT_TRUE(recorder->IsTalkBufferReady()) << "after " << Clock::monotonic() - t0 << " s";
        recorder->StopRecord();

        double voiceStart = double(u.voiceStart) / spoken::kRate, voiceEnd = double(u.voiceEnd) / spoken::kRate;
        EXPECT_GE(started, voiceStart);
        // Speech must be detected within 0.2 s of the voice's start.
        EXPECT_LE(started, voiceStart + 0.2);
        // Five quiet buffers of 0.1 s; the fading end of the last word may already count as quiet.
        EXPECT_GE(ended, voiceEnd + 0.4);
        EXPECT_LE(ended, voiceEnd + 0.65);

        std::vector<int16_t> reply = readReply();
        int peak = 0;
        for (int16_t v : reply)
            peak = std::max(peak, std::abs(int(v)));
        // The reply is scaled so that its peak is 24999 or 25000.
        EXPECT_GE(peak, 24999);
        EXPECT_LE(peak, 25000);

        // The audible threshold is 1250, a twentieth of that peak. Slowing by 0.7 stretches the
        // voice by 1/0.7 ≈ 1.43.
        auto [replyStart, replyEnd] = spoken::audibleSpan(reply, 0, reply.size(), 25000 / 20);
        double stretch = double(replyEnd - replyStart) / double(u.voiceEnd - u.voiceStart);
        EXPECT_NEAR(stretch, 1.0 / 0.7, 0.05);

        SoundProcessing::PitchStatus status = processor->GetPitchStatus();
        double spokenPitch = spoken::medianPitch(u.stream, u.voiceStart, u.voiceEnd);
        double replyPitch = spoken::medianPitch(reply, replyStart, replyEnd);
        ASSERT_GT(spokenPitch, 0);
        EXPECT_NEAR(status.detectedPitch, spokenPitch, 0.25 * spokenPitch); // the estimate is of the same voice
        // The expected pitch ratio is the semitone shift times the 0.7 slowdown. For example, +12
        // semitones gives 2 × 0.7 = 1.4.
        double expected = std::pow(2.0, status.pitchSemiTones / 12.0) * 0.7;
        EXPECT_NEAR(replyPitch / spokenPitch, expected, 0.012 * expected)
            << "spoken " << spokenPitch << " Hz, reply " << replyPitch << " Hz, shift " << status.pitchSemiTones;
        // The recorder is dropped before the next row's listenTo builds a new one.
        recorder.reset();
    }
}

// A steadily noisy room is no speech: the room is measured before anything can count as speech. A
// sentence spoken over the same noise is still heard, ended and answered.
TEST_F(AQRecorderTest, RoomNoiseIsNotTakenForSpeech)
{
    // Thirty seconds of Gaussian noise at each rms, seeded with 7 so the stream is the same every
    // run, and clamped into the int16 range.
    for (double rms : {1500.0, 3000.0}) {
        SCOPED_TRACE(rms);
        std::vector<int16_t> room(size_t(30 * spoken::kRate));
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, rms);
        for (int16_t& s : room)
            s = int16_t(std::clamp(noise(random), -32768.0, 32767.0));
        listenTo(room);
        bool started = false;
        RunLoop::main().runUntil(
            [&] {
                // Once seen, a speech start stays recorded even if the processor later clears it.
                started = started || recorder->GetSoundProcessing()->IsSpeechStarted();
                return recorder->IsTalkBufferReady();
            },
            30.0);
        EXPECT_FALSE(started);
        EXPECT_FALSE(recorder->IsTalkBufferReady()) << "no answer within 30 s";
        recorder->StopRecord();
        recorder.reset();
    }

    std::string error;
    spoken::Utterance u = spoken::make(m_folder / "speech", "The quick brown fox jumps over the lazy dog", 50, error,
        1.0, 1.0, 2.0, 1500.0);
    ASSERT_TRUE(error.empty()) << error;
    listenTo(u.stream);
    double took = runUntilReady(15.0);
    ASSERT_TRUE(recorder->IsTalkBufferReady());
    double voiceEnd = double(u.voiceEnd) / spoken::kRate;
    EXPECT_LE(took, voiceEnd + 1.0) << "the answer comes after the sentence, not when the buffer is full";
    // Most of the sentence: its faintest syllables may pass for the room.
    std::vector<int16_t> reply = readReply();
    // The reply should be near the voice length stretched by 1/0.7.
    double whole = double(u.voiceEnd - u.voiceStart) / 0.7;
    EXPECT_GT(double(reply.size()), 0.5 * whole);
    EXPECT_LT(double(reply.size()), 1.5 * whole);
    recorder->StopRecord();
}

TEST_F(AQRecorderTest, FlushesExactlyOnceAfterTheEnd)
{
    std::vector<int16_t> script(kBuffer * SoundProcessing::kNoisePeakCount, 0); // the room first
    std::vector<int16_t> speech = toneBuffers(4);
    script.insert(script.end(), speech.begin(), speech.end());
    // Thirty silent buffers, three seconds, follow the tone: enough for the quiet run to end the
    // utterance, with time to spare.
    script.resize(script.size() + kBuffer * 30, 0);
    device->addCaptureSamples(script);
    makeRecorder();
    CountingSink sink;
    recorder->GetSoundProcessing()->SetTalkAnimation(&sink);
    recorder->StartRecord("recordedFile.caf");
    runUntilReady(5.0);
    ASSERT_TRUE(recorder->IsTalkBufferReady());
    // The write index at the moment the reply is ready; nothing may be written after the flush.
    int32_t written = recorder->GetSoundProcessing()->writeIndex();
    // The buffer that ended the utterance handed the levels over, and so did the flush.
    EXPECT_EQ(sink.calls, 2);
    RunLoop::main().runFor(2.0); // twenty more buffers
    EXPECT_EQ(sink.calls, 2);
    EXPECT_EQ(recorder->GetSoundProcessing()->writeIndex(), written);
    recorder->StopRecord();
    EXPECT_FALSE(recorder->IsRunning());
}

TEST_F(AQRecorderTest, IgnoredInputIsNeverProcessed)
{
    std::vector<int16_t> script(kBuffer * SoundProcessing::kNoisePeakCount, 0); // the room first
    std::vector<int16_t> speech = toneBuffers(10);
    script.insert(script.end(), speech.begin(), speech.end());
    script.resize(script.size() + kBuffer * 10, 0);
    script.insert(script.end(), speech.begin(), speech.end());
    device->addCaptureSamples(script);
    makeRecorder();
    // Input is ignored from before the start, so while it stays ignored the processor sees no
    // buffer at all.
    recorder->SetIgnoreInput(true);
    recorder->StartRecord("recordedFile.caf");
    RunLoop::main().runFor(1.25);
    SoundProcessing* processor = recorder->GetSoundProcessing();
    EXPECT_FALSE(processor->IsSpeechStarted());
    EXPECT_EQ(processor->buffersSeen(), 0);
    recorder->SetIgnoreInput(false);
    // Once input is accepted, the processor sees buffers again and the later tone starts speech.
    RunLoop::main().runUntil([&] { return processor->IsSpeechStarted(); }, 2.5);
    EXPECT_TRUE(processor->IsSpeechStarted());
    EXPECT_GT(processor->buffersSeen(), 1);
    recorder->StopRecord();
}

TEST_F(AQRecorderTest, FailedStartLeavesCaptureStoppedAndCanBeRetried)
{
    // With no input available the start fails, prints the error and leaves capture stopped.
    device->setInputAvailable(false);
    makeRecorder();
    testing::internal::CaptureStderr();
    recorder->StartRecord("recordedFile.caf");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(recorder->IsRunning());
    EXPECT_NE(err.find("Error: AudioQueueStart failed ('nodv')"), std::string::npos) << err;
    recorder->StopRecord(); // harmless without a queue

    // The same recorder starts once input is back, without being rebuilt.
    device->setInputAvailable(true);
    device->addCaptureSamples(std::vector<int16_t>(kBuffer * SoundProcessing::kNoisePeakCount, 0));
    device->addCaptureSamples(toneBuffers(3));
    recorder->StartRecord("recordedFile.caf");
    EXPECT_TRUE(recorder->IsRunning());
    RunLoop::main().runFor(0.85);
    EXPECT_TRUE(recorder->GetSoundProcessing()->IsSpeechStarted());
}

TEST_F(AQRecorderTest, StartClearsTheLastReplyAndStopTwiceIsHarmless)
{
    std::vector<int16_t> script(kBuffer * SoundProcessing::kNoisePeakCount, 0); // the room first
    std::vector<int16_t> speech = toneBuffers(3);
    script.insert(script.end(), speech.begin(), speech.end());
    script.resize(script.size() + kBuffer * 10, 0);
    device->addCaptureSamples(script);
    makeRecorder();
    recorder->StartRecord("recordedFile.caf");
    runUntilReady(3.0);
    ASSERT_TRUE(recorder->IsTalkBufferReady());
    recorder->StopRecord();
    recorder->StopRecord();
    // The finished reply survives both stops.
    EXPECT_GT(recorder->GetSoundProcessing()->writeIndex(), 0);

    // A new start clears the ready flag, the speech end and the write index.
    recorder->StartRecord("recordedFile.caf");
    EXPECT_TRUE(recorder->IsRunning());
    EXPECT_FALSE(recorder->IsTalkBufferReady());
    EXPECT_FALSE(recorder->GetSoundProcessing()->IsSpeechEnded());
    EXPECT_EQ(recorder->GetSoundProcessing()->writeIndex(), 0);
    RunLoop::main().runFor(0.5);
    // Destroying the recorder while it still captures must not fail.
    recorder.reset(); // disposed while capturing
}

TEST_F(AQRecorderTest, DroppedReplyIsNeverReportedReady)
{
    // The scene drops the captured speech once it has ended: the processor clears at the next buffer
    // and listening goes on; the reply of the next utterance is the one reported.
    std::vector<int16_t> script(kBuffer * SoundProcessing::kNoisePeakCount, 0); // the room first
    std::vector<int16_t> speech = toneBuffers(3);
    script.insert(script.end(), speech.begin(), speech.end());
    script.resize(script.size() + kBuffer * 8, 0);
    script.insert(script.end(), speech.begin(), speech.end());
    script.resize(script.size() + kBuffer * 8, 0);
    device->addCaptureSamples(script);
    makeRecorder();
    SoundProcessing* processor = recorder->GetSoundProcessing();
    recorder->StartRecord("recordedFile.caf");
    RunLoop::main().runUntil([&] { return processor->IsSpeechEnded(); }, 3.0);
    ASSERT_TRUE(processor->IsSpeechEnded());
    {
        // All four calls run under the processor's lock. The clear itself happens only when the
        // next buffer arrives.
        std::lock_guard guard(processor->GetLock());
        processor->RequestClear();
        recorder->SetTalkBufferReady(false);
        processor->SetSpeechEnded(false);
        recorder->SetTalkBufferReady(false);
    }
    RunLoop::main().runFor(0.15);
    // Past the next buffer, the clear has taken effect: no reply is ready and speech is not
    // started.
    EXPECT_FALSE(recorder->IsTalkBufferReady());
    EXPECT_FALSE(processor->IsSpeechStarted());
    runUntilReady(3.0);
    EXPECT_TRUE(recorder->IsTalkBufferReady());
    // The reported reply is the second utterance's, holding more than three buffers of samples.
    EXPECT_GT(processor->writeIndex(), int32_t(3 * kBuffer));
    recorder->StopRecord();
}

} // namespace

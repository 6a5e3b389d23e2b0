#include "Classes/Sharing/AnimRecording.h"
#include "Support/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace playback;
using platform::Clock;

namespace {

// The recording's audio buffer: 53.0 s at 11025 Hz.
constexpr int32_t kRecorderBufferSamples = 584325;

class AnimRecordingReplyTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::useManual(); }

    // One frame of `folder` every 0.1 s for `seconds`, as a frame animation hands them over.
    void showFrames(const std::string& folder, double seconds)
    {
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            recording.addImage(folder + "/" + std::to_string(i) + ".jpg");
            Clock::advance(0.1);
        }
    }

    AnimRecording recording;
};

// The phone call: the user's own processed voice goes into the recording where listening began, the
// listening frame is held for as long as it lasts, and the performance goes on after it.
TEST_F(AnimRecordingReplyTest, UserVoiceIsInsertedAtTheListeningMarkAndTheFramesFollowIt)
{
    auto processor = makeProcessor();
    speak(*processor, 15);
    Samples voice = readAll(*processor);
    ASSERT_GT(voice.size(), 11025u);

    recording.startRecording();
    showFrames("idle", 2.0);
    recording.markListeningStart(); // listening frames are never handed over
    Clock::advance(3.0);
    recording.markListeningStop();
    ASSERT_NEAR(recording.recordingTime(), 2.0, 1e-9);

    int32_t written = recording.addAudioFromSoundProcessingBufferToSoundStartMark(processor.get());
    EXPECT_EQ(written, int32_t(voice.size()));
    recording.addImage(std::string("listen/0.jpg"));
    recording.seekRecordingForward(written / 11025.0);
    recording.clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(recording.currentAudioFrame(), 22050 + written);

    showFrames("after", 1.0);
    recording.stopRecording();

    // 2 s of idle frames, the voice's length of the listening frame, 1 s after it; filled up to whole seconds.
    const double voiceSeconds = double(voice.size()) / 11025;
    const auto& records = recording.imagePaths();
    const int total = int(std::trunc((3.0 + voiceSeconds) * 10));
    ASSERT_EQ(records.size() % 10, 0u);
    ASSERT_GE(int(records.size()), total + 7);
    const int afterStart = int(std::floor((2.0 + voiceSeconds) * 10 + 1e-6));
    for (int i = 0; i < int(records.size()); ++i) {
        std::string expected;
        if (i < 20)
            expected = "idle/" + std::to_string(i) + ".jpg";
        else if (i < afterStart)
            expected = "listen/0.jpg";
        else
            expected = "after/" + std::to_string(std::min(i - afterStart, 9)) + ".jpg";
        ASSERT_EQ(records[size_t(i)].baseImagePath(), expected) << "frame " << i;
    }

    Samples out(voice.size());
    ASSERT_EQ(recording.readAudioFromBuffer(out.data(), 22050, int32_t(out.size())), int32_t(voice.size()));
    EXPECT_EQ(out, voice);
    Samples before(22050, 1);
    EXPECT_EQ(recording.readAudioFromBuffer(before.data(), 0, 22050), 22050);
    EXPECT_EQ(before, Samples(22050, 0));
}

TEST_F(AnimRecordingReplyTest, ReplyNeedsAMarkInsideTheBufferAndStopsAtItsEnd)
{
    auto processor = makeProcessor();
    speak(*processor, 15);
    const int32_t length = int32_t(readAll(*processor).size());

    recording.startRecording();
    EXPECT_EQ(recording.addAudioFromSoundProcessingBufferToSoundStartMark(processor.get()), 0); // no span yet
    EXPECT_EQ(recording.addAudioFromSoundProcessingBufferToSoundStartMark(nullptr), 0);

    // A mark 1000 samples before the end takes only what fits.
    Clock::advance(double(kRecorderBufferSamples - 1000) / 11025 + 1e-7);
    recording.markListeningStart();
    ASSERT_EQ(recording.startListeningAudioFrame(), kRecorderBufferSamples - 1000);
    ASSERT_GT(length, 1000);
    EXPECT_EQ(recording.addAudioFromSoundProcessingBufferToSoundStartMark(processor.get()), 1000);

    // A mark past the end takes nothing.
    recording.markListeningStop();
    Clock::advance(60.0);
    recording.markListeningStart();
    EXPECT_EQ(recording.startListeningAudioFrame(), kRecorderBufferSamples);
    EXPECT_EQ(recording.addAudioFromSoundProcessingBufferToSoundStartMark(processor.get()), 0);
}

} // namespace

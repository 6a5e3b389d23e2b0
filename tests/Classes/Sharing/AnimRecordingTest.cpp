/*
 * Tests AnimRecording on a manual clock, so every recorded time is exact. Frames arrive through
 * addImage, sound through addAudio, and stopRecording turns the timed events into a frame list
 * padded to whole seconds, with an audio write index to match. The tests call in the order
 * startRecording, then images, audio and listening or pause marks, then markRecordingStop and
 * stopRecording, with reInitForNewRecording before a recording object is reused. Audio lives in
 * one buffer of 584325 samples at 11025 Hz, and every count here is either in those samples or in
 * tenth-second frames.
 */
#include "Classes/Sharing/AnimRecording.h"

#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numeric>
#include <string>
#include <vector>

using platform::Clock;

namespace {

// The recording's audio buffer: 53.0 s at 11025 Hz.
constexpr int32_t kBufferSamples = 584325;

// Sample values run from first up to first + 29999 and wrap there, so with first = 1 no sample is
// zero and cleared slots stand out. With first = 100 the top value is 30099, which still fits
// int16_t.
std::vector<int16_t> ramp(int32_t count, int16_t first = 1)
{
    std::vector<int16_t> samples(size_t(count), 0);
    for (int32_t i = 0; i < count; ++i)
        samples[size_t(i)] = int16_t(first + (i % 30000));
    return samples;
}

class AnimRecordingTest : public ::testing::Test {
protected:
    // Each test gets a fresh recording, and the clock only moves when a test moves it; the
    // provider supplies the frame used when no image was recorded.
    void SetUp() override
    {
        Clock::useManual();
        recording = std::make_unique<AnimRecording>();
        recording->setStartImagePathProvider([] { return std::string("start.jpg"); });
    }

    // Reduces each frame record to its base image path so a whole list can be compared at once.
    std::vector<std::string> basePaths() const
    {
        std::vector<std::string> paths;
        for (const auto& record : recording->imagePaths())
            paths.push_back(record.baseImagePath());
        return paths;
    }

    std::unique_ptr<AnimRecording> recording;
};

TEST_F(AnimRecordingTest, FrameListIsFilledUpToWholeSecondsWithMatchingAudio)
{
    struct Case {
        double seconds;
        size_t frames;
    };
    // Each case fits the truncated tenths plus seven, rounded up to a multiple of ten: 12.34 s
    // gives 123 + 7 = 130, while 12.4 s gives 124 + 7 = 131, which becomes 140.
    for (Case c : {Case{12.34, 130}, Case{12.45, 140}, Case{12.0, 130}, Case{0.05, 10}, Case{3.99, 50}, Case{12.4, 140},
             Case{0.3, 10}, Case{0.4, 20}}) {
        SCOPED_TRACE(c.seconds);
        recording->startRecording();
        recording->addImage(std::string("a.jpg"));
        Clock::advance(c.seconds);
        recording->stopRecording();
        EXPECT_TRUE(recording->isAnimationReplay());
        EXPECT_FALSE(recording->isRecording());
        EXPECT_EQ(recording->imagePaths().size(), c.frames);
        // The write index matches the padded length at 1102.5 samples a frame, so 130 frames give
        // 143325 samples.
        EXPECT_EQ(recording->currentAudioFrame(), int32_t(c.frames * 11025 / 10));
        recording->reInitForNewRecording();
    }
}

TEST_F(AnimRecordingTest, LongStopWithReplyFramesCapsAudioAtTheBuffer)
{
    recording->startRecording();
    recording->addImage(std::string("a.jpg"));
    Clock::advance(45.2);
    recording->markRecordingStop();
    // The reply's mouth frames written at the stop move the clock 14 s on.
    for (int i = 0; i < 140; ++i) {
        recording->seekRecordingOneFrameForward();
        recording->addImage(std::string("talk.jpg"));
    }
    recording->stopRecording();
    // The clock reads 45.2 + 14 = 59.2 s, so 592 + 7 = 599 tenths are rounded up to 600 frames.
    EXPECT_EQ(recording->imagePaths().size(), 600u);
    // Those 600 frames would need 661500 samples, so the index stops at the buffer's end.
    EXPECT_EQ(recording->currentAudioFrame(), kBufferSamples);
    EXPECT_EQ(recording->imagePaths().back().baseImagePath(), "talk.jpg");
    std::vector<int16_t> out(100);
    // A read that starts 10 samples before the end returns only those 10 samples.
    EXPECT_EQ(recording->readAudioFromBuffer(out.data(), kBufferSamples - 10, 100), 10);
}

TEST_F(AnimRecordingTest, BaseFramesFollowTheLatestEventPerFrame)
{
    recording->startRecording();
    recording->addImage(std::string("A.jpg"));
    Clock::advance(1.25);
    recording->addImage(std::string("B.jpg"));
    Clock::advance(1.0);
    recording->stopRecording();

    auto paths = basePaths();
    // Frames 0 to 11 end before 1.25 s; frame 12 covers 1.2 to 1.3 s, which holds B's event, so B
    // wins there.
    ASSERT_EQ(paths.size(), 30u);
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(paths[i], i < 12 ? "A.jpg" : "B.jpg") << "frame " << i;
}

TEST_F(AnimRecordingTest, NominalTimesPlaceLateFramesOnTheirPlannedFrame)
{
    Clock::advanceTo(3.3);
    recording->startRecording();
    // Frames shown 0.03 s late, each corrected back to its nominal tenth.
    for (int i = 0; i < 20; ++i) {
        Clock::advanceTo(3.3 + (0.1 * i + 0.03));
        // The second argument subtracts 0.03 s, so image i is stored at its nominal time 0.1·i.
        recording->addImage("f" + std::to_string(i) + ".jpg", -0.03);
    }
    recording->stopRecording();
    auto paths = basePaths();
    // The stop comes at 1.93 s, so 19 + 7 = 26 tenths are rounded up to 30, and frames 20 to 29
    // repeat the last image, f19.
    ASSERT_EQ(paths.size(), 30u);
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(paths[i], "f" + std::to_string(std::min<size_t>(i, 19)) + ".jpg");
}

TEST_F(AnimRecordingTest, OverlaysAppearFromTheirFirstEventAndNullMarkerHidesThem)
{
    recording->startRecording();
    recording->addImage(std::string("base.jpg"));
    Clock::advance(0.5);
    recording->addImage(std::string("hat.png"), 2, {10, 20}, 0.5f);
    Clock::advance(1.5);
    recording->addImage(std::nullopt, 2, {0, 0}, 1.0f);
    // This call has no layer or position and would put a null image on layer 0, which has no
    // meaning; the recording ignores it.
    recording->addImage(std::nullopt); // no base frame of none: ignored
    Clock::advance(0.5);
    recording->stopRecording();

    EXPECT_EQ(recording->getLayersKeys(), (std::vector<std::string>{"0", "2"}));
    const auto& records = recording->imagePaths();
    // The recording lasts 2.5 s, which gives 32 tenths and so 40 frames. The hat appears from 0.5
    // s (frame 5), and the null marker on layer 2 takes over from 2.0 s (frame 20).
    ASSERT_EQ(records.size(), 40u);
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].baseImagePath(), "base.jpg");
        if (i < 5) {
            EXPECT_TRUE(records[i].layeredImages().empty());
            EXPECT_FALSE(records[i].hasLayers());
        } else if (i < 20) {
            ASSERT_EQ(records[i].layeredImages().size(), 1u);
            const auto& hat = *records[i].layeredImages()[0];
            EXPECT_EQ(hat.imagePath(), std::optional<std::string>("hat.png"));
            EXPECT_EQ(hat.layerIndexKey(), "2");
            EXPECT_FLOAT_EQ(hat.imagePosition().x, 10);
            EXPECT_FLOAT_EQ(hat.imagePosition().y, 20);
            EXPECT_FLOAT_EQ(hat.imageOpacity(), 0.5f);
            EXPECT_TRUE(records[i].hasLayers());
        } else {
            ASSERT_EQ(records[i].layeredImages().size(), 1u);
            // The null marker still fills layer 2's slot, but hasLayers reports false for it.
            EXPECT_TRUE(records[i].layeredImages()[0]->isNullImage());
            EXPECT_FALSE(records[i].hasLayers());
        }
    }
}

TEST_F(AnimRecordingTest, RecordingWithoutFramesShowsTheStartImage)
{
    recording->startRecording();
    Clock::advance(2.5);
    recording->stopRecording();
    auto paths = basePaths();
    // With no image at all, every one of the 40 frames falls back to the provider's start.jpg.
    ASSERT_EQ(paths.size(), 40u);
    for (const auto& path : paths)
        EXPECT_EQ(path, "start.jpg");
}

TEST_F(AnimRecordingTest, ImagesOutsideARecordingAreIgnored)
{
    recording->addImage(std::string("before.jpg"));
    // Layer 0 stays empty because no recording has started yet.
    EXPECT_EQ(recording->getAnimationLayer(0, false), nullptr);
    recording->startRecording();
    recording->addImage(std::string("during.jpg"));
    Clock::advance(1.0);
    recording->stopRecording();
    recording->addImage(std::string("replayed.jpg"));
    ASSERT_NE(recording->getAnimationLayer(0, false), nullptr);
    // The image added after the stop is not stored, so layer 0 keeps only the event from during
    // the recording.
    EXPECT_EQ(recording->getAnimationLayer(0, false)->size(), 1u);
}

TEST_F(AnimRecordingTest, ListeningSpanIsCutFromTheClockAndKeepsItsMark)
{
    recording->startRecording();
    Clock::advance(2.0);
    recording->markListeningStart();
    // The mark is the write index at 2 s: 2 × 11025 = 22050 samples.
    EXPECT_EQ(recording->startListeningAudioFrame(), 2 * 11025);
    Clock::advance(3.0);
    recording->markListeningStop();
    EXPECT_EQ(recording->startListeningAudioFrame(), 2 * 11025);
    // The 3 s spent listening are taken out of the recording's clock.
    EXPECT_NEAR(recording->recordingTime(), 2.0, 1e-9);
    Clock::advance(1.0);
    recording->addImage(std::string("after.jpg"));
    // The image 1 s after the listening stop is timed 2 + 1 = 3.0 s, not 6.0 s.
    EXPECT_NEAR(recording->getAnimationLayer(0, false)->back()->time(), 3.0, 1e-9);

    // A second stop without a new start changes nothing.
    Clock::advance(1.0);
    recording->markListeningStop();
    // Time now reads 2 + 1 + 1 = 4.0 s; without a new start, the second stop subtracts nothing.
    EXPECT_NEAR(recording->recordingTime(), 4.0, 1e-9);
    // Only a new recording forgets the mark.
    recording->startRecording();
    // -1 means no listening mark is set.
    EXPECT_EQ(recording->startListeningAudioFrame(), -1);
}

TEST_F(AnimRecordingTest, PlayedAudioIsKeptAtTheWriteIndex)
{
    recording->startRecording();
    auto first = ramp(11025, 1);
    auto second = ramp(5000, 100);
    EXPECT_EQ(recording->addAudio(first.data(), 11025), 11025);
    EXPECT_EQ(recording->addAudio(second.data(), 5000), 5000);
    EXPECT_EQ(recording->currentAudioFrame(), 16025);
    std::vector<int16_t> out(20000);
    // The read returns only what was written, 16025 of the 20000 samples asked for.
    EXPECT_EQ(recording->readAudioFromBuffer(out.data(), 0, 20000), 16025);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin() + 11025));
    EXPECT_EQ(recording->readAudioFromBuffer(out.data(), 16025, 10), 0);
    // A read that runs past the write index is cut short: from 16020 only 5 samples remain.
    EXPECT_EQ(recording->readAudioFromBuffer(out.data(), 16020, 10), 5);
}

TEST_F(AnimRecordingTest, ClearingAheadDropsQueuedButUnheardSound)
{
    recording->startRecording();
    auto queued = ramp(3 * 11025);
    recording->addAudio(queued.data(), int32_t(queued.size()));
    Clock::advance(1.0);
    // At 1 s the first 11025 samples have been heard and stay. Everything queued after that is
    // zeroed, and the write index moves back to 11025.
    recording->clearAudioBufferFromRecordingTime(false);
    EXPECT_EQ(recording->currentAudioFrame(), 11025);
    const int16_t* buffer = recording->audioBuffer();
    EXPECT_EQ(buffer[11024], queued[11024]);
    for (int32_t i = 11025; i < 3 * 11025; ++i)
        ASSERT_EQ(buffer[i], 0) << i;
}

TEST_F(AnimRecordingTest, RecordingStartsWithTheUnheardRestOfAPlayingSound)
{
    auto queued = ramp(3 * 11025);
    recording->clearAudioBufferFromRecordingTime(false);
    recording->addAudio(queued.data(), int32_t(queued.size()));
    // Sound handed over before the recording starts is flagged so that the start can deal with it.
    EXPECT_TRUE(recording->didAddSoundWhileNotRecording());
    Clock::advance(1.0);
    recording->startRecording();
    EXPECT_FALSE(recording->didAddSoundWhileNotRecording());
    // One of the 3 s was heard before the start. The remaining 2 s are moved to the buffer's
    // start, so the index is 22050.
    EXPECT_EQ(recording->currentAudioFrame(), 2 * 11025);
    std::vector<int16_t> out(2 * 11025);
    ASSERT_EQ(recording->readAudioFromBuffer(out.data(), 0, int32_t(out.size())), 2 * 11025);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), queued.begin() + 11025));
    EXPECT_EQ(recording->audioBuffer()[2 * 11025], 0);
}

TEST_F(AnimRecordingTest, PreRecordingSoundAlreadyHeardOrRestartedIsDropped)
{
    auto queued = ramp(11025);
    recording->addAudio(queued.data(), 11025);
    Clock::advance(5.0); // heard long ago
    recording->startRecording();
    // All of the 1 s of sound ended 4 s before the start, so nothing is kept.
    EXPECT_EQ(recording->currentAudioFrame(), 0);

    recording->stopRecording();
    recording->reInitForNewRecording();
    recording->addAudio(queued.data(), 11025);
    recording->clearAudioBufferFromRecordingTime(false); // a new sound is about to start
    // The clear drops the queued sound and also resets the flag.
    EXPECT_EQ(recording->currentAudioFrame(), 0);
    EXPECT_FALSE(recording->didAddSoundWhileNotRecording());
}

TEST_F(AnimRecordingTest, AudioIsRefusedAfterTheStopAndPastTheBuffer)
{
    recording->startRecording();
    Clock::advance(1.0);
    recording->markRecordingStop();
    auto samples = ramp(1000);
    // After markRecordingStop, audio is refused: 0 samples are taken.
    EXPECT_EQ(recording->addAudio(samples.data(), 1000), 0);
    recording->stopRecording();
    EXPECT_EQ(recording->addAudio(samples.data(), 1000), 0);

    recording->reInitForNewRecording();
    recording->startRecording();
    auto big = ramp(kBufferSamples - 10);
    EXPECT_EQ(recording->addAudio(big.data(), int32_t(big.size())), kBufferSamples - 10);
    // Only the 10 free slots at the buffer's end are filled; the next call finds none.
    EXPECT_EQ(recording->addAudio(samples.data(), 1000), 10);
    EXPECT_EQ(recording->addAudio(samples.data(), 1000), 0);
}

TEST_F(AnimRecordingTest, StopRunsUnderTheLockWithoutDeadlock)
{
    recording->startRecording();
    Clock::advance(1.0);
    // The stop runs on another thread, so a deadlock shows up as the 10 s wait timing out instead
    // of the test hanging.
    auto done = std::async(std::launch::async, [&] {
        recording->setRecordingPaused(false); // takes and releases the lock
        recording->stopRecording(); // re-enters it through the audio clear
        return recording->imagePaths().size();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // 1 s gives 10 + 7 = 17 tenths, which are rounded up to 20 frames.
    EXPECT_EQ(done.get(), 20u);
}

TEST_F(AnimRecordingTest, PausedSpanIsCutLikeListening)
{
    recording->startRecording();
    Clock::advance(1.0);
    recording->setRecordingPaused(true);
    recording->addImage(std::string("ignored.jpg"));
    Clock::advance(4.0);
    recording->setRecordingPaused(false);
    // The 4 s pause is taken out of the clock, and the image sent during the pause is not stored.
    EXPECT_NEAR(recording->recordingTime(), 1.0, 1e-9);
    EXPECT_EQ(recording->getAnimationLayer(0, false), nullptr);
}

// A 45 s performance fed the way the scene and the players feed it: buffers handed over up to 3 s ahead,
// listening spans, clearing when sounds restart, the reply written at the stop and frames past 53 s.
TEST_F(AnimRecordingTest, FortyFiveSecondRecordingStaysWithinTheBuffers)
{
    recording->startRecording();
    auto second = ramp(11025);
    double t = 0;
    while (t < 45.0) {
        recording->addImage(std::string("idle.jpg"));
        recording->addAudio(second.data(), 11025);
        // Listening spans of 0.9 s come at seconds 3, 10, 17 and so on; each is followed by a
        // clear, as when a new sound starts.
        if (int(t) % 7 == 3) {
            recording->markListeningStart();
            Clock::advance(0.9);
            recording->markListeningStop();
            recording->clearAudioBufferFromRecordingTime(false);
        }
        Clock::advance(0.5);
        t = recording->recordingTime();
        // Each step hands over 1 s of audio for 0.5 s of clock, so the write index runs ahead of
        // time and must stay within the buffer.
        ASSERT_LE(recording->currentAudioFrame(), kBufferSamples);
    }
    recording->markRecordingStop();
    // A seek far past the buffer's end, then more audio and a clear: all clamped.
    recording->seekRecordingForward(20.0);
    recording->clearAudioBufferFromRecordingTime(true);
    EXPECT_EQ(recording->currentAudioFrame(), kBufferSamples);
    recording->stopRecording();
    EXPECT_EQ(recording->currentAudioFrame(), kBufferSamples);
    EXPECT_EQ(recording->imagePaths().size() % 10, 0u);
    // 45 s plus the 20 s seek give at least 650 frames, which must still be whole seconds.
    EXPECT_GE(recording->imagePaths().size(), 650u);
}

TEST_F(AnimRecordingTest, VideoPathFollowsTheEncoderCheck)
{
    std::string path = recording->videoRecordingPath();
    EXPECT_NE(path.find("/AR/AR_Video."), std::string::npos);
    // The extension depends on isFFmpegVideo: .mp4 when it is true, .avi otherwise.
    EXPECT_EQ(path.substr(path.size() - 4), recording->isFFmpegVideo() ? ".mp4" : ".avi");
}

TEST_F(AnimRecordingTest, SharedRecordingIsOneInstance)
{
    // Both calls return the same address.
    EXPECT_EQ(&AnimRecording::sharedRecording(), &AnimRecording::sharedRecording());
}

} // namespace

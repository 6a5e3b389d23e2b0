#include "VideoWritingFixture.h"

#include "Support/LongPerformance.h"
#include "Support/MediaProbe.h"

namespace {

// The heaviest case, once: 45 s of the bundle's frames with a reply become an MP4 and, without an AAC
// encoder, an AVI, each with both tracks as long as the recording.
TEST_F(VideoWritingTest, AFullRecordingBecomesAnMp4OrAnAvi)
{
    for (bool mp4 : {true, false}) {
        SCOPED_TRACE(mp4 ? "mp4" : "avi");
        auto recording = makeRecording(mp4);
        const int32_t reply = longperformance::record(*recording, TAVRIN_RESOURCES);
        ASSERT_GT(reply, 11025);
        const size_t frames = recording->imagePaths().size();
        ASSERT_GE(frames, 450u);
        const double seconds = double(frames) / 10;
        ASSERT_EQ(recording->currentAudioFrame(), int32_t(std::min(frames * 1102.5, 584325.0)));

        delegate = std::make_shared<ReportingDelegate>();
        ASSERT_TRUE(recording->writeFilesForVideoEncoding(delegate));
        EXPECT_TRUE(recording->isVideoProcessed());
        ASSERT_GE(delegate->progressReports.size(), frames / 10);
        EXPECT_TRUE(std::is_sorted(delegate->progressReports.begin(), delegate->progressReports.end()));
        // The AVI writer's last report is at its last tenth of frames; the encoder ends with the whole.
        EXPECT_NEAR(delegate->progressReports.back(), mp4 ? 1.0 : 1.0 - 10.0 / double(frames), 1e-4);

        ProbedFile probed = probeMedia(recording->videoRecordingPath());
        ASSERT_TRUE(probed.opened);
        ASSERT_EQ(probed.streams.size(), 2u);
        const ProbedStream& video = probed.streams[0];
        const ProbedStream& audio = probed.streams[1];
        EXPECT_EQ(video.codec, mp4 ? "mpeg4" : "mjpeg");
        EXPECT_EQ(video.width, mp4 ? 480 : 270);
        EXPECT_EQ(video.height, mp4 ? 640 : 360);
        EXPECT_DOUBLE_EQ(video.frameRate, 10.0);
        EXPECT_EQ(video.packets, int64_t(frames));
        EXPECT_NEAR(video.seconds, seconds, 0.01);
        EXPECT_EQ(audio.codec, mp4 ? "aac" : "pcm_s16le");
        EXPECT_EQ(audio.sampleRate, 11025);
        EXPECT_EQ(audio.channels, 1);
        EXPECT_NEAR(audio.seconds, seconds, 0.2);

        // The reply is in the sound: the decoded track is far from silent around the reply's place.
        std::vector<float> decoded = decodeAudio(recording->videoRecordingPath());
        ASSERT_GT(decoded.size(), size_t(40 * 11025));
        double energy = 0;
        for (size_t i = size_t(reply); i < size_t(reply) + 11025; ++i)
            energy += double(decoded[i]) * decoded[i];
        EXPECT_GT(energy / 11025, 1e-3);
        recording->deleteFilesForVideoEncoding();
    }
}

} // namespace

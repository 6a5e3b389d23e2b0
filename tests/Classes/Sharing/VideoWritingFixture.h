#pragma once

// Recordings made for the video writer: small frame images written on the fly, a recorder whose MP4-or-AVI
// choice the test makes, and a delegate that keeps every report.

#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ReportingDelegate : public AnimRecordingDelegate {
public:
    void updateConvertProgress(float progress) override
    {
        progressReports.push_back(progress);
        onMainThread = onMainThread && platform::RunLoop::isMainThread();
    }
    void convertDidFinish(bool videoExists) override
    {
        results.push_back(videoExists);
        onMainThread = onMainThread && platform::RunLoop::isMainThread();
    }

    std::vector<float> progressReports;
    std::vector<bool> results;
    bool onMainThread = true;
};

class VideoWritingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual();
        delegate = std::make_shared<ReportingDelegate>();
    }
    void TearDown() override { platform::Files::remove(AnimRecording::documentsPathAR()); }

    // A recorder that writes MP4 videos (`mp4`) or AVI videos.
    static std::unique_ptr<AnimRecording> makeRecording(bool mp4)
    {
        ConvertAudioUtils::setEncoderAvailableOverride(mp4);
        auto recording = std::make_unique<AnimRecording>();
        ConvertAudioUtils::setEncoderAvailableOverride(std::nullopt);
        return recording;
    }

    // A JPEG frame of one colour in the home's "frames" folder.
    static std::string writeFrame(const std::string& relativePath, platform::Color color, int width = 64,
        int height = 96)
    {
        std::string path = platform::Paths::home() + "/frames/" + relativePath;
        platform::Files::createFolder(path.substr(0, path.rfind('/')));
        platform::Canvas canvas(width, height);
        canvas.clear(color);
        EXPECT_TRUE(platform::Files::writeAtomically(path, canvas.makeImage()->jpegData(0.9)));
        return path;
    }

    // 3.9 s of `first` then `second` frames, with `sound` (3 s of a ramp unless given) from the start: 50
    // frame records and 55125 samples once stopped.
    static void recordFiftyFrames(AnimRecording& recording, const std::string& first, const std::string& second,
        std::vector<int16_t> sound = ramp(33075))
    {
        recording.startRecording();
        recording.addAudio(sound.data(), int32_t(sound.size()));
        for (int i = 0; i < 39; ++i) {
            recording.addImage(i < 20 ? first : second);
            platform::Clock::advance(0.1);
        }
        recording.stopRecording();
        ASSERT_EQ(recording.imagePaths().size(), 50u);
        ASSERT_EQ(recording.currentAudioFrame(), 55125);
    }

    // A recording of 0.9 s, which the recorder rounds up to two seconds: twenty frames of a small JPEG.
    static void recordShortClip(AnimRecording& recording)
    {
        std::string frame = writeFrame("clip/F.jpg", platform::Color::rgba8(40, 160, 90));
        recording.startRecording();
        std::vector<int16_t> sound = ramp(11025);
        recording.addAudio(sound.data(), int32_t(sound.size()));
        for (int i = 0; i < 9; ++i) {
            recording.addImage(frame);
            platform::Clock::advance(0.1);
        }
        recording.stopRecording();
        ASSERT_EQ(recording.imagePaths().size(), 20u);
    }

    static std::vector<int16_t> ramp(size_t count)
    {
        std::vector<int16_t> samples(count);
        for (size_t i = 0; i < count; ++i)
            samples[i] = int16_t(1 + i % 30000);
        return samples;
    }

    // Delivers what the conversion posted to the main loop.
    static void deliverPosted() { platform::RunLoop::main().runPending(); }

    std::shared_ptr<ReportingDelegate> delegate;
};

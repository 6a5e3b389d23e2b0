#include "Classes/ffmpeg/ffmpeg.h"

#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Canvas.h"
#include "Support/FailingClose.h"
#include "Support/FileSizeLimit.h"
#include "Support/MediaProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::Files;

class FfmpegTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = platform::Paths::documentsPath("frontend");
        Files::remove(folder);
        Files::createFolder(folder);
        // 50 frames at two sizes, as plain and composited frames come.
        for (int i = 0; i < 50; ++i) {
            bool large = i % 5 != 0;
            platform::Canvas canvas(large ? 640 : 320, large ? 960 : 480);
            canvas.clear(platform::Color::rgba8(uint8_t(i * 5), 100, uint8_t(250 - i * 5)));
            char name[32];
            std::snprintf(name, sizeof(name), "/img_%04d.jpg", i);
            Files::writeAtomically(folder + name, canvas.makeImage()->jpegData(0.7));
        }
        std::vector<int16_t> samples(5 * 11025);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(8000 * std::sin(double(i) * 0.25));
        std::unique_ptr<platform::WavWriter> writer;
        platform::WavWriter::create(folder + "/sound.wav", platform::AudioStreamDescription::deviceFormat(), writer);
        writer->append(samples.data(), samples.size() * 2);
        writer->finish();
        ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(folder + "/sound.wav", caf()));
    }

    static std::string caf() { return folder + "/sound.caf"; }
    static std::string pattern() { return folder + "/img_%04d.jpg"; }
    static std::string output() { return folder + "/out.mp4"; }

    // The vector video writing passes.
    static std::vector<std::string> writerArguments(const char* bitRate, const char* size)
    {
        return {"ffmpeg", "-i", caf(), "-f", "image2", "-r", "10", "-i", pattern(), "-r", "10", "-acodec", "copy", "-b",
            bitRate, "-s", size, "-y", output()};
    }

    int run(const std::vector<std::string>& arguments, std::vector<int32_t>* reports = nullptr,
        const std::atomic<bool>* stop = nullptr)
    {
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        EncodingProgressCallback progress;
        if (reports)
            progress = [reports](int32_t frames) { reports->push_back(frames); };
        return main_ffmpeg(int(argv.size()), argv.data(), progress, stop);
    }

    void TearDown() override { Files::remove(output()); }

    static std::string folder;
};

std::string FfmpegTest::folder;

// Two conversions in a row, each from its own start: the sizes, bit rates and files of the second owe
// nothing to the first. Standard input is never read.
TEST_F(FfmpegTest, ConvertsTheWritersArgumentsTwiceInARow)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "q\n", 2), 2);
    int savedInput = ::dup(0);
    ::dup2(pipeEnds[0], 0);

    struct Case {
        const char* bitRate;
        const char* size;
        int width;
        int height;
    };
    for (Case c : {Case{"400000", "320x480", 320, 480}, Case{"800000", "480x640", 480, 640}}) {
        SCOPED_TRACE(c.size);
        std::vector<int32_t> reports;
        ASSERT_EQ(run(writerArguments(c.bitRate, c.size), &reports), 0);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), 50);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

        ProbedFile probed = probeMedia(output(), true);
        ASSERT_TRUE(probed.opened);
        ASSERT_EQ(probed.streams.size(), 2u);
        const ProbedStream& video = probed.streams[0];
        EXPECT_EQ(video.codec, "mpeg4");
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        EXPECT_DOUBLE_EQ(video.frameRate, 10.0);
        EXPECT_EQ(video.packets, 50);
        EXPECT_NEAR(video.seconds, 5.0, 0.01);
        // The sound is the CAF's packets, byte for byte.
        ProbedFile source = probeMedia(caf(), true);
        ASSERT_EQ(source.streams.size(), 1u);
        EXPECT_EQ(probed.streams[1].codec, "aac");
        EXPECT_EQ(probed.streams[1].packetData, source.streams[0].packetData);
    }

    ::dup2(savedInput, 0);
    ::close(savedInput);
    ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    char left[4] = {0};
    EXPECT_EQ(::read(pipeEnds[0], left, sizeof(left)), 2) << "standard input was read";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(FfmpegTest, RefusedArgumentsEndWithStatusOneAndNoOutput)
{
    const std::vector<std::vector<std::string>> cases = {
        {"ffmpeg", "-i", caf(), "-vcodec", "mpeg4", output()},
        {"ffmpeg", "-i", caf(), "-acodec", "aac", output()},
        {"ffmpeg", "-i", caf(), "-acodec", "copy", "-s", "abc", output()},
        {"ffmpeg", "-i", caf(), "-acodec", "copy", "-s", "321x480", output()},
        {"ffmpeg", "-i", caf(), "-acodec", "copy", "-b", "fast", output()},
        {"ffmpeg", "-f", "image2", "-r", "0", "-i", pattern(), output()},
        // Options that print are read where they stand: one after a refused option comes too late.
        {"ffmpeg", "-vcodec", "mpeg4", "-version", output()},
        // The formats are the encoder's business: only their lists are shown.
        {"ffmpeg", "-i", caf(), "-acodec", "copy", "-pix_fmt", "yuv420p", output()},
        {"ffmpeg", "-i", caf(), "-acodec", "copy", "-sample_fmt", "s16", output()},
        {"ffmpeg", "-i", caf(), "-acodec", "copy", output(), "-s"},
        {"ffmpeg", "-i", caf(), "-acodec", "copy", output(), folder + "/second.mp4"},
        {"ffmpeg", "-i", caf(), "-acodec", "copy"},
        {"ffmpeg", "-y", output()},
        {"ffmpeg"},
        // Inputs that cannot be read.
        {"ffmpeg", "-i", folder + "/missing.caf", "-acodec", "copy", "-y", output()},
        {"ffmpeg", "-f", "nosuchformat", "-i", caf(), "-y", output()},
        {"ffmpeg", "-i", "pipe:0", "-y", output()},
        // Sound that would need encoding.
        {"ffmpeg", "-i", caf(), "-y", output()},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.size() > 2 ? arguments[arguments.size() - 2] + " " + arguments.back() : "");
        std::vector<int32_t> reports;
        EXPECT_EQ(run(arguments, &reports), 1);
        EXPECT_TRUE(reports.empty());
        EXPECT_FALSE(Files::exists(output()));
    }

    // Outputs that cannot be written: not a local file, a name that is no container, a missing folder, a
    // container that holds one stream alone.
    for (const std::string& unusable :
        {std::string("pipe:1"), folder + "/out.nosuchformat", folder + "/no/such/out.mp4", folder + "/out.wav"}) {
        SCOPED_TRACE(unusable);
        EXPECT_EQ(run({"ffmpeg", "-i", caf(), "-f", "image2", "-r", "10", "-i", pattern(), "-acodec", "copy", "-y",
                      unusable}),
            1);
        EXPECT_FALSE(Files::exists(unusable));
    }

    // An output that is there already stays untouched without "-y", and when an input fails.
    ASSERT_TRUE(Files::writeAtomically(output(), std::string("earlier")));
    std::vector<std::string> noOverwrite = writerArguments("400000", "320x480");
    noOverwrite.erase(noOverwrite.end() - 2);
    EXPECT_EQ(run(noOverwrite), 1);
    EXPECT_EQ(run({"ffmpeg", "-i", folder + "/missing.caf", "-y", output()}), 1);
    EXPECT_EQ(Files::readText(output()), std::string("earlier"));
}

// The options that only print: each prints what the linked libraries offer (or the option table, or the
// versions) and ends the call with status 0, converting nothing, whatever follows it on the line.
TEST_F(FfmpegTest, PrintingOptionsEndWithStatusZero)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> printed;
    };
    const std::string linked = std::to_string(avformat_version() >> 16) + "."
        + std::to_string(avformat_version() >> 8 & 0xff);
    const Case cases[] = {
        {{"ffmpeg", "-h"}, {"usage: ffmpeg", "-acodec codec", "-i filename", "-s size", "-b bitrate", "-version"}},
        {{"ffmpeg", "-i", caf(), "-?", output()}, {"usage: ffmpeg", "-y"}},
        {{"ffmpeg", "--help", "-bogus"}, {"usage: ffmpeg"}},
        {{"ffmpeg", "-version", "-i", caf(), "-acodec", "copy", "-y", output()},
            {"FFmpeg version ", "libavcodec", "libavformat", "libswscale", linked}},
        // The device library, opened for its licence, is found.
        {{"ffmpeg", "-L"}, {"libavcodec: ", "GPL", "libavdevice: GPL"}},
        {{"ffmpeg", "-formats"}, {"File formats:", "  E mp4 ", " DE caf ", " DE image2 "}},
        {{"ffmpeg", "-codecs"}, {"Codecs:", " DEV mpeg4 ", " DEA aac ", " DEV mjpeg "}},
        {{"ffmpeg", "-bsfs"}, {"Bitstream filters:", "aac_adtstoasc"}},
        {{"ffmpeg", "-protocols"}, {"Input:\n", "  file\n", "Output:\n"}},
        {{"ffmpeg", "-filters"}, {"Filters:\n"}},
        {{"ffmpeg", "-pix_fmts"}, {"Pixel formats:", "IO.   yuv420p "}},
        {{"ffmpeg", "-pix_fmt", "list"}, {"Pixel formats:", "rgba"}},
        {{"ffmpeg", "-sample_fmt", "list"}, {"name", "s16 ", "fltp "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        std::vector<int32_t> reports;
        ::testing::internal::CaptureStdout();
        int status = run(c.arguments, &reports);
        std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, FfmpegStatus::kFinished);
        for (const std::string& text : c.printed)
            EXPECT_NE(printed.find(text), std::string::npos) << text << " not in:\n" << printed.substr(0, 2000);
        EXPECT_TRUE(reports.empty());
        EXPECT_FALSE(Files::exists(output()));
    }
    // The next call converts as usual.
    EXPECT_EQ(run(writerArguments("400000", "320x480")), FfmpegStatus::kFinished);
}

// The copied sound plays where it was recorded: the encoder's priming, which the CAF's packet table names,
// is skipped by the MP4 (an edit list), so the decoded sound matches the WAV at lag 0, as long as it.
TEST_F(FfmpegTest, TheCopiedSoundStartsWithTheRecordedOne)
{
    const std::string wav = folder + "/noise.wav";
    const std::string noise = folder + "/noise.caf";
    std::vector<int16_t> samples = dampedNoise(5 * 11025);
    std::unique_ptr<platform::WavWriter> writer;
    ASSERT_EQ(platform::WavWriter::create(wav, platform::AudioStreamDescription::deviceFormat(), writer), 0);
    ASSERT_EQ(writer->append(samples.data(), samples.size() * 2), 0);
    ASSERT_EQ(writer->finish(), 0);
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(wav, noise));

    std::vector<std::string> arguments = writerArguments("400000", "320x480");
    arguments[2] = noise;
    ASSERT_EQ(run(arguments), FfmpegStatus::kFinished);
    std::vector<float> recorded = decodeAudio(wav);
    std::vector<float> copied = decodeAudio(output());
    ASSERT_EQ(recorded.size(), samples.size());
    EXPECT_EQ(bestLag(recorded, copied, 11025, 11025, 2048), 0);
    EXPECT_EQ(bestLag(recorded, copied, 3 * 11025, 11025, 2048), 0);
    // The first sound is there from the start.
    EXPECT_EQ(bestLag(recorded, copied, 0, 2048, 2048), 0);
    EXPECT_NEAR(double(copied.size()), double(samples.size()), 1024);

    // The video still starts at zero.
    ProbedFile probed = probeMedia(output());
    ASSERT_EQ(probed.streams.size(), 2u);
    EXPECT_NEAR(probed.streams[0].seconds, 5.0, 0.01);
}

// Failures after the output was created remove it: a damaged frame, and a stop.
TEST_F(FfmpegTest, PartialOutputIsRemoved)
{
    std::string damaged = folder + "/damaged";
    Files::createFolder(damaged);
    for (int i = 0; i < 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/img_%04d.jpg", i);
        if (i == 15)
            Files::writeAtomically(damaged + name, std::string(3000, 'x'));
        else
            Files::writeAtomically(damaged + name, *Files::read(folder + "/img_0001.jpg"));
    }
    std::vector<std::string> arguments = writerArguments("400000", "320x480");
    arguments[8] = damaged + "/img_%04d.jpg";
    EXPECT_EQ(run(arguments), 1);
    EXPECT_FALSE(Files::exists(output()));

    std::atomic<bool> stop = true;
    EXPECT_EQ(run(writerArguments("400000", "320x480"), nullptr, &stop), 255);
    EXPECT_FALSE(Files::exists(output()));
}

// Writing the output can fail at any point: the disk fills up midway, or with the file's index once every packet
// fitted, or the file system reports a lost write only when the file is closed. Each is a failed conversion, with
// no file left.
TEST_F(FfmpegTest, AFailureWritingOrFinishingTheOutputIsAFailure)
{
    // The output is written in blocks of 256 KiB: a large video meets a full disk midway, a small one at its end.
    struct Case {
        const char* bitRate;
        const char* frameSize;
        bool midway;
    };
    for (Case c : {Case{"4000000", "640x960", true}, Case{"400000", "320x480", false}}) {
        SCOPED_TRACE(c.bitRate);
        ASSERT_EQ(run(writerArguments(c.bitRate, c.frameSize)), 0);
        const rlim_t size = rlim_t(std::filesystem::file_size(output()));
        Files::remove(output());
        int status = 0;
        {
            FileSizeLimit full(c.midway ? size / 4 : size - 1);
            ASSERT_TRUE(full.applied());
            status = run(writerArguments(c.bitRate, c.frameSize));
        }
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(Files::exists(output()));
    }

    EXPECT_EXIT(
        {
            if (!failEveryClose())
                _exit(2);
            _exit(run(writerArguments("400000", "320x480")));
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(Files::exists(output()));
}

} // namespace

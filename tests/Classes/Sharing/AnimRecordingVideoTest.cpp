#include "VideoWritingFixture.h"

#include "Platform/Audio/WavReader.h"
#include "Support/AviChunks.h"
#include "Support/FileSizeLimit.h"
#include "Support/MediaProbe.h"
#include "Support/TemporaryHome.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using platform::Color;
using platform::Files;

std::vector<std::string> workFolderNames()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(AnimRecording::documentsPathAR(), ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "report " << i;
}

// Without an AAC encoder: one second of sound before every ten frames, progress by tenths of the frames.
TEST_F(VideoWritingTest, AviHoldsASecondOfSoundBeforeEveryTenFrames)
{
    auto recording = makeRecording(false);
    ASSERT_FALSE(recording->isFFmpegVideo());
    EXPECT_EQ(recording->videoRecordingPath(), platform::Paths::documentsPath("AR/AR_Video.avi"));
    std::string first = writeFrame("A/B.jpg", Color::rgba8(200, 30, 30));
    std::string second = writeFrame("A/C.jpg", Color::rgba8(30, 30, 200));
    recordFiftyFrames(*recording, first, second);

    ASSERT_TRUE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_TRUE(recording->isVideoProcessed());
    expectNear(delegate->progressReports, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f});
    deliverPosted();
    EXPECT_EQ(delegate->results, std::vector<bool>{true});
    EXPECT_EQ(workFolderNames(), std::vector<std::string>{"AR_Video.avi"});

    AviBytes file(recording->videoRecordingPath());
    std::vector<AviChunk> chunks = aviChunks(file);
    ASSERT_EQ(chunks.size(), 55u);
    std::vector<int16_t> sound = ramp(33075);
    for (size_t i = 0; i < chunks.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 11 == 0) {
            ASSERT_EQ(chunks[i].code, "01wb");
            EXPECT_EQ(chunks[i].declaredSize, 22052u);
            size_t second = i / 11;
            for (size_t s = 0; s < 11025; s += 997) {
                size_t sample = second * 11025 + s;
                int16_t expected = sample < sound.size() ? sound[sample] : 0;
                EXPECT_EQ(int16_t(file.u16(chunks[i].dataOffset + 2 * s)), expected) << "sample " << sample;
            }
        } else {
            EXPECT_EQ(chunks[i].code, "00dc");
        }
    }
    ProbedFile probed = probeMedia(recording->videoRecordingPath());
    ASSERT_TRUE(probed.opened);
    ASSERT_EQ(probed.streams.size(), 2u);
    EXPECT_EQ(probed.streams[0].codec, "mjpeg");
    EXPECT_EQ(probed.streams[0].width, 270);
    EXPECT_EQ(probed.streams[0].height, 360);
    EXPECT_EQ(probed.streams[0].packets, 50);
    EXPECT_EQ(probed.streams[1].codec, "pcm_s16le");
    EXPECT_NEAR(probed.streams[1].seconds, 5.0, 0.01);

    // Plain frames are resized once and kept under their folder and file name.
    EXPECT_TRUE(Files::exists(platform::Paths::documentsPath("A%2FB.jpg-270x360")));
    EXPECT_TRUE(Files::exists(platform::Paths::documentsPath("A%2FC.jpg-270x360")));

    // Written already: nothing happens and nothing is reported, but the answer is still yes.
    ASSERT_TRUE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_EQ(delegate->progressReports.size(), 5u);
    // Once the work folder is gone, the same recording is written again.
    recording->deleteFilesForVideoEncoding();
    EXPECT_FALSE(Files::exists(AnimRecording::documentsPathAR()));
    ASSERT_TRUE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_EQ(delegate->progressReports.size(), 10u);
    EXPECT_TRUE(Files::exists(recording->videoRecordingPath()));
    // Deleting twice, or with no folder, is harmless.
    recording->deleteFilesForVideoEncoding();
    recording->deleteFilesForVideoEncoding();
}

TEST_F(VideoWritingTest, ResizedFrameCacheNamesKeepFolderAndFileApart)
{
    EXPECT_EQ(AnimRecording::resizedFrameCacheName("/bundle/A/B.jpg", 240, 360), "A%2FB.jpg-240x360");
    EXPECT_NE(AnimRecording::resizedFrameCacheName("/x/ab/c.jpg", 240, 360),
        AnimRecording::resizedFrameCacheName("/x/a/bc.jpg", 240, 360));
    EXPECT_NE(AnimRecording::resizedFrameCacheName("/x/a%2Fb/c.jpg", 240, 360),
        AnimRecording::resizedFrameCacheName("/x/a/b%2Fc.jpg", 240, 360));
    EXPECT_EQ(AnimRecording::resizedFrameCacheName("/x/50%/c.jpg", 270, 360), "50%25%2Fc.jpg-270x360");
}

// The cache serves later conversions until its source changes.
TEST_F(VideoWritingTest, ResizedFramesAreReusedUntilTheArtChanges)
{
    auto recording = makeRecording(false);
    std::string frame = writeFrame("Cache/F.jpg", Color::rgba8(250, 0, 0));
    std::string cache = platform::Paths::documentsPath("Cache%2FF.jpg-270x360");
    Files::remove(cache);
    AnimLayeredImage record(frame);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(recording->getJpgDataForLayeredImage(record, 270, 360, 0, &bytes), cache);
    ASSERT_FALSE(bytes.empty());
    auto redOf = [](const std::vector<uint8_t>& jpeg) {
        auto image = platform::Image::fromData(jpeg);
        return image ? int(image->pixelAt(10, 10) >> 24) : -1;
    };
    EXPECT_GT(redOf(bytes), 200);

    // An unreadable source with an older date: the cached copy is used.
    double cachedAt = *Files::modificationTime(cache);
    ASSERT_TRUE(Files::writeAtomically(frame, std::string("not a picture")));
    ASSERT_TRUE(Files::setModificationTime(frame, cachedAt - 60));
    bytes.clear();
    ASSERT_EQ(recording->getJpgDataForLayeredImage(record, 270, 360, 0, &bytes), cache);
    EXPECT_GT(redOf(bytes), 200);

    // New art, newer than the copy: resized again.
    writeFrame("Cache/F.jpg", Color::rgba8(0, 0, 250));
    ASSERT_TRUE(Files::setModificationTime(frame, cachedAt + 60));
    ASSERT_EQ(recording->getJpgDataForLayeredImage(record, 270, 360, 0, &bytes), cache);
    EXPECT_LT(redOf(bytes), 50);
}

// A frame with an overlay is composited: the overlay drawn at its position with its opacity.
TEST_F(VideoWritingTest, FramesWithOverlaysAreComposited)
{
    auto recording = makeRecording(true);
    std::string base = writeFrame("Layers/base.jpg", Color::rgba8(0, 0, 0), 100, 100);
    platform::Canvas overlayCanvas(20, 20);
    overlayCanvas.clear(Color::rgba8(255, 255, 255));
    std::string overlayPath = platform::Paths::home() + "/frames/Layers/overlay.png";
    ASSERT_TRUE(overlayCanvas.makeImage()->writePng(overlayPath));

    AnimLayeredImage record(base);
    auto overlay = std::make_shared<AnimRecordingImage>(overlayPath, 0.0);
    overlay->setLayerIndex(1);
    overlay->setImagePosition({50, 10});
    overlay->setImageOpacity(0.5f);
    record.addLayeredImage(overlay);
    ASSERT_TRUE(record.hasLayers());

    auto merged = AnimRecording::mergeLayers(record);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->pixelWidth(), 100);
    EXPECT_NEAR(int(merged->pixelAt(60, 20) >> 24), 128, 12);
    EXPECT_LT(int(merged->pixelAt(20, 20) >> 24), 12);

    std::optional<std::string> path = recording->getJpgDataForLayeredImage(record, 320, 480, 7, nullptr);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, platform::Paths::documentsPath("VideoFrame007.jpg"));
    auto written = platform::Image::fromFile(*path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pixelWidth(), 320);
    EXPECT_EQ(written->pixelHeight(), 480);
}

// The MP4 path hands the front end the work folder's files; a fake front end shows the vector and the
// progress mapping, and its failure leaves nothing behind.
TEST_F(VideoWritingTest, Mp4PathPreparesItsFilesAndChecksTheFrontEnd)
{
    auto recording = makeRecording(true);
    std::string first = writeFrame("M/one.jpg", Color::rgba8(200, 30, 30));
    std::string second = writeFrame("M/two.jpg", Color::rgba8(30, 30, 200));
    recordFiftyFrames(*recording, first, second);

    struct Case {
        const char* device;
        const char* size;
        const char* bitRate;
    };
    for (Case c : {Case{"phone", "320x480", "400000"}, Case{"tablet", "480x640", "800000"}}) {
        SCOPED_TRACE(c.device);
        ASSERT_TRUE(platform::Screen::configure(c.device));
        std::vector<std::string> arguments;
        std::vector<std::string> folder;
        recording->setVideoEncoder([&](int argc, const char* const argv[], const EncodingProgressCallback& progress,
                                       const std::atomic<bool>*) {
            arguments.assign(argv, argv + argc);
            folder = workFolderNames();
            for (int frames : {0, 25, 50, 60})
                progress(frames);
            Files::writeAtomically(argv[argc - 1], std::string("partial"));
            return 1;
        });
        delegate->progressReports.clear();
        EXPECT_FALSE(recording->writeFilesForVideoEncoding(delegate));
        EXPECT_FALSE(recording->isVideoProcessed());
        EXPECT_FALSE(Files::exists(recording->videoRecordingPath())) << "a failed encoder leaves no video";
        expectNear(delegate->progressReports, {0.0f, 0.02f, 0.04f, 0.06f, 0.08f, 0.1f, 0.55f, 1.0f, 1.0f});

        const std::string ar = AnimRecording::documentsPathAR();
        EXPECT_EQ(arguments,
            (std::vector<std::string>{"ffmpeg", "-i", ar + "/AR_Audio.caf", "-f", "image2", "-r", "10", "-i",
                ar + "/AR_%04d.jpg", "-r", "10", "-acodec", "copy", "-b", c.bitRate, "-s", c.size, "-y",
                ar + "/AR_Video.mp4"}));
        ASSERT_EQ(folder.size(), 52u);
        EXPECT_EQ(folder[0], "AR_0000.jpg");
        EXPECT_EQ(folder[49], "AR_0049.jpg");
        EXPECT_EQ(folder[50], "AR_Audio.caf");
        EXPECT_EQ(folder[51], "AR_Audio.wav");
    }
    // The links point at the frames in order; the sound is every recorded sample.
    EXPECT_EQ(std::filesystem::read_symlink(AnimRecording::documentsPathAR("AR_0000.jpg")), first);
    EXPECT_EQ(std::filesystem::read_symlink(AnimRecording::documentsPathAR("AR_0019.jpg")), first);
    EXPECT_EQ(std::filesystem::read_symlink(AnimRecording::documentsPathAR("AR_0020.jpg")), second);
    std::unique_ptr<platform::WavReader> wav;
    ASSERT_EQ(platform::WavReader::open(AnimRecording::documentsPathAR("AR_Audio.wav"), wav), 0);
    EXPECT_EQ(wav->format(), platform::AudioStreamDescription::deviceFormat());
    EXPECT_EQ(wav->packetCount(), 55125u);

    // Sound that cannot be written (a full disk) or converted (no AAC encoder any more), or a frame whose image
    // is gone: the encoder is not even started.
    bool started = false;
    recording->setVideoEncoder(
        [&](int, const char* const[], const EncodingProgressCallback&, const std::atomic<bool>*) {
            started = true;
            return 0;
        });
    bool written = true;
    {
        FileSizeLimit full(50000);
        ASSERT_TRUE(full.applied());
        written = recording->writeFilesForVideoEncoding(delegate);
    }
    EXPECT_FALSE(written);
    ConvertAudioUtils::setEncoderAvailableOverride(false);
    EXPECT_FALSE(recording->writeFilesForVideoEncoding(delegate));
    ConvertAudioUtils::setEncoderAvailableOverride(std::nullopt);
    Files::remove(second);
    EXPECT_FALSE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_FALSE(started);
}

// The real front end: a short recording becomes an MP4 with both tracks, progress rises to the end,
// and the process's signal handling is the same afterwards.
TEST_F(VideoWritingTest, Mp4OfAShortRecording)
{
    auto recording = makeRecording(true);
    recordFiftyFrames(*recording, writeFrame("S/one.jpg", Color::rgba8(200, 30, 30), 640, 960),
        writeFrame("S/two.jpg", Color::rgba8(30, 200, 30), 640, 960), dampedNoise(33075));
    struct sigaction before[NSIG] { };
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, nullptr, &before[s]);

    ASSERT_TRUE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_TRUE(recording->isVideoProcessed());
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction after { };
        sigaction(s, nullptr, &after);
        EXPECT_EQ(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before[s].sa_handler))
            << "signal " << s;
    }
    ASSERT_FALSE(delegate->progressReports.empty());
    EXPECT_TRUE(std::is_sorted(delegate->progressReports.begin(), delegate->progressReports.end()));
    EXPECT_FLOAT_EQ(delegate->progressReports.back(), 1.0f);

    ProbedFile probed = probeMedia(recording->videoRecordingPath());
    ASSERT_TRUE(probed.opened);
    EXPECT_EQ(probed.format, "mov,mp4,m4a,3gp,3g2,mj2");
    ASSERT_EQ(probed.streams.size(), 2u);
    EXPECT_EQ(probed.streams[0].codec, "mpeg4");
    EXPECT_EQ(probed.streams[0].width, 480);
    EXPECT_EQ(probed.streams[0].height, 640);
    EXPECT_EQ(probed.streams[0].packets, 50);
    EXPECT_NEAR(probed.streams[0].seconds, 5.0, 0.01);
    EXPECT_EQ(probed.streams[1].codec, "aac");
    EXPECT_NEAR(probed.streams[1].seconds, 5.0, 0.2);
    EXPECT_EQ(recording->processedVideoPath(), recording->videoRecordingPath());

    // The video's sound is the recorded sound, not a moment later.
    std::vector<float> recorded(size_t(recording->currentAudioFrame()));
    for (size_t i = 0; i < recorded.size(); ++i)
        recorded[i] = float(recording->audioBuffer()[i]) / 32768.0f;
    std::vector<float> played = decodeAudio(recording->videoRecordingPath());
    EXPECT_EQ(bestLag(recorded, played, 0, 11025, 2048), 0);
    EXPECT_EQ(bestLag(recorded, played, 2 * 11025, 11025, 2048), 0);
}

// The sound as a two-channel file: each recorded sample on both channels, at the format's rate.
TEST_F(VideoWritingTest, TheSoundAsATwoChannelWav)
{
    auto recording = makeRecording(true);
    recordFiftyFrames(*recording, writeFrame("T/one.jpg", Color::rgba8(200, 30, 30)),
        writeFrame("T/two.jpg", Color::rgba8(30, 30, 200)));
    const std::string path = platform::Paths::documentsPath("stereo.wav");
    for (const platform::AudioStreamDescription& format : {platform::AudioStreamDescription::deviceFormat(),
             platform::AudioStreamDescription::signedIntegerPCM(11025, 2, 16)}) {
        ASSERT_TRUE(recording->writeSoundToWAVFile(path, format));
        std::unique_ptr<platform::WavReader> wav;
        ASSERT_EQ(platform::WavReader::open(path, wav), 0);
        EXPECT_EQ(wav->format(), platform::AudioStreamDescription::signedIntegerPCM(11025, 2, 16));
        ASSERT_EQ(wav->packetCount(), 55125u);
        std::vector<int16_t> frames(55125 * 2);
        uint32_t packets = 55125;
        uint32_t bytes = uint32_t(frames.size() * 2);
        ASSERT_EQ(wav->readPackets(0, packets, frames.data(), bytes), 0);
        size_t mismatches = 0;
        for (size_t i = 0; i < 55125; ++i)
            mismatches += frames[2 * i] != recording->audioBuffer()[i]
                || frames[2 * i + 1] != recording->audioBuffer()[i];
        EXPECT_EQ(mismatches, 0u);
    }

    // Samples it cannot hold, a place it cannot write, and a full disk.
    Files::remove(path);
    EXPECT_FALSE(recording->writeSoundToWAVFile(path, platform::AudioStreamDescription::signedIntegerPCM(11025, 1, 8)));
    EXPECT_FALSE(Files::exists(path));
    EXPECT_FALSE(recording->writeSoundToWAVFile(platform::Paths::documentsPath("no/such/stereo.wav"),
        platform::AudioStreamDescription::deviceFormat()));
    FileSizeLimit full(50000);
    ASSERT_TRUE(full.applied());
    EXPECT_FALSE(recording->writeSoundToWAVFile(path, platform::AudioStreamDescription::deviceFormat()));
}

// Cropping: the part of the image inside the rectangle, clear where the rectangle reaches past it.
TEST_F(VideoWritingTest, CroppingKeepsThePartInsideTheRectangle)
{
    platform::Canvas canvas(4, 4);
    canvas.clear(Color::rgba8(255, 0, 0));
    canvas.fillRect(platform::Rect(2, 0, 2, 4), Color::rgba8(0, 0, 255));
    canvas.fillRect(platform::Rect(0, 2, 4, 2), Color::rgba8(0, 255, 0));
    std::shared_ptr<platform::Image> image = canvas.makeImage();
    const uint32_t red = 0xFF0000FF, blue = 0x0000FFFF, green = 0x00FF00FF;

    std::shared_ptr<platform::Image> middle = AnimRecording::imageByCropping(*image, platform::Rect(1, 1, 2, 2));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->pixelWidth(), 2);
    EXPECT_EQ(middle->pixelHeight(), 2);
    EXPECT_EQ(middle->pixelAt(0, 0), red);
    EXPECT_EQ(middle->pixelAt(1, 0), blue);
    EXPECT_EQ(middle->pixelAt(0, 1), green);
    EXPECT_EQ(middle->pixelAt(1, 1), green);

    std::shared_ptr<platform::Image> corner = AnimRecording::imageByCropping(*image, platform::Rect(3, -1, 3, 2));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->pixelWidth(), 3);
    EXPECT_EQ(corner->pixelAt(0, 0), 0u);
    EXPECT_EQ(corner->pixelAt(0, 1), blue);
    EXPECT_EQ(corner->pixelAt(1, 1), 0u);

    EXPECT_FALSE(AnimRecording::imageByCropping(*image, platform::Rect(1, 1, 0, 2)));
}

// Nothing to show for a recording that never stopped, a full disk (before the file is started, midway, or with
// the index at its end), or a missing frame: no file, and the recording stays unwritten so that the next share
// tries again.
TEST_F(VideoWritingTest, AviFailuresLeaveNoVideo)
{
    auto recording = makeRecording(false);
    EXPECT_FALSE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_FALSE(Files::exists(recording->videoRecordingPath()));

    std::string first = writeFrame("F/one.jpg", Color::rgba8(200, 30, 30));
    std::string second = writeFrame("F/two.jpg", Color::rgba8(30, 30, 200));
    recordFiftyFrames(*recording, first, second);

    ASSERT_TRUE(recording->writeFilesForVideoEncoding(std::make_shared<ReportingDelegate>()));
    const rlim_t size = rlim_t(std::filesystem::file_size(recording->videoRecordingPath()));
    recording->deleteFilesForVideoEncoding();
    for (rlim_t limit : {rlim_t(2000), rlim_t(40000), size - 1}) {
        SCOPED_TRACE(limit);
        bool written = true;
        {
            FileSizeLimit full(limit);
            ASSERT_TRUE(full.applied());
            written = recording->writeFilesForVideoEncoding(delegate);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(recording->isVideoProcessed());
        EXPECT_FALSE(Files::exists(recording->videoRecordingPath()));
    }

    Files::remove(second);
    Files::remove(platform::Paths::documentsPath("F%2Ftwo.jpg-270x360"));
    EXPECT_FALSE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_FALSE(Files::exists(recording->videoRecordingPath()));
    deliverPosted();
    EXPECT_EQ(delegate->results, (std::vector<bool>{false, false, false, false, false}));
}

// Asks the writer to stop at its second progress report, as the share screen does when the app quits.
class StoppingDelegate : public ReportingDelegate {
public:
    explicit StoppingDelegate(AnimRecording& recording)
        : m_recording(recording)
    {
    }
    void updateConvertProgress(float progress) override
    {
        ReportingDelegate::updateConvertProgress(progress);
        if (progressReports.size() == 2)
            m_recording.stopVideoConversion();
    }

private:
    AnimRecording& m_recording;
};

// A stop midway ends the conversion there, on either path: nothing more is reported or started, no video is
// left, and the next conversion writes the recording in full.
TEST_F(VideoWritingTest, AStopMidwayLeavesNoVideo)
{
    for (bool mp4 : {false, true}) {
        SCOPED_TRACE(mp4 ? "MP4" : "AVI");
        auto recording = makeRecording(mp4);
        recordFiftyFrames(*recording, writeFrame("Q/one.jpg", Color::rgba8(200, 30, 30)),
            writeFrame("Q/two.jpg", Color::rgba8(30, 30, 200)));
        int encoderRuns = 0;
        recording->setVideoEncoder([&encoderRuns](int argc, const char* const argv[], const EncodingProgressCallback&,
                                       const std::atomic<bool>*) {
            ++encoderRuns;
            Files::writeAtomically(argv[argc - 1], std::string("video"));
            return 0;
        });
        auto stopping = std::make_shared<StoppingDelegate>(*recording);
        EXPECT_FALSE(recording->writeFilesForVideoEncoding(stopping));
        EXPECT_EQ(stopping->progressReports.size(), 2u);
        EXPECT_EQ(encoderRuns, 0);
        EXPECT_FALSE(Files::exists(recording->videoRecordingPath()));
        EXPECT_FALSE(recording->isVideoProcessed());

        EXPECT_TRUE(recording->writeFilesForVideoEncoding(delegate));
        EXPECT_EQ(delegate->progressReports.size(), 5u);
        EXPECT_EQ(encoderRuns, mp4 ? 1 : 0);
        EXPECT_TRUE(Files::exists(recording->videoRecordingPath()));
        delegate->progressReports.clear();
    }
}

// Quit may come after the conversion's thread has started but before the conversion has begun: that stop holds
// too, and it ends with the conversion it stopped.
TEST_F(VideoWritingTest, AStopAskedForBeforeTheConversionBeginsStopsIt)
{
    for (bool mp4 : {false, true}) {
        SCOPED_TRACE(mp4 ? "MP4" : "AVI");
        auto recording = makeRecording(mp4);
        recordFiftyFrames(*recording, writeFrame("B/one.jpg", Color::rgba8(200, 30, 30)),
            writeFrame("B/two.jpg", Color::rgba8(30, 30, 200)));
        recording->stopVideoConversion();
        EXPECT_FALSE(recording->writeFilesForVideoEncoding(delegate));
        EXPECT_FALSE(Files::exists(recording->videoRecordingPath()));

        delegate->progressReports.clear();
        EXPECT_TRUE(recording->writeFilesForVideoEncoding(delegate));
        EXPECT_TRUE(Files::exists(recording->videoRecordingPath()));
        delegate->progressReports.clear();
    }
}

// One conversion at a time: another asked for from another thread while one runs is refused at once, and the
// running one goes on to its video.
TEST_F(VideoWritingTest, ASecondConversionFromAnotherThreadIsRefused)
{
    auto recording = makeRecording(true);
    recordFiftyFrames(*recording, writeFrame("D/one.jpg", Color::rgba8(200, 30, 30)),
        writeFrame("D/two.jpg", Color::rgba8(30, 30, 200)));
    auto other = std::make_shared<ReportingDelegate>();
    bool secondWritten = true;
    recording->setVideoEncoder(
        [&](int argc, const char* const argv[], const EncodingProgressCallback&, const std::atomic<bool>*) {
            std::thread([&] { secondWritten = recording->writeFilesForVideoEncoding(other); }).join();
            Files::writeAtomically(argv[argc - 1], std::string("video"));
            return 0;
        });
    EXPECT_TRUE(recording->writeFilesForVideoEncoding(delegate));
    EXPECT_FALSE(secondWritten);
    deliverPosted();
    EXPECT_EQ(delegate->results, std::vector<bool>{true});
    EXPECT_EQ(other->results, std::vector<bool>{false});
    EXPECT_TRUE(other->progressReports.empty());
}

// From a worker thread, as the share screen runs it: every report reaches the delegate on the main
// loop, the converting thread waiting for each.
TEST_F(VideoWritingTest, ReportsReachTheMainLoopFromAWorker)
{
    auto recording = makeRecording(false);
    recordFiftyFrames(*recording, writeFrame("W/one.jpg", Color::rgba8(200, 30, 30)),
        writeFrame("W/two.jpg", Color::rgba8(30, 30, 200)));
    platform::Clock::useReal();
    std::atomic<bool> done = false;
    bool written = false;
    std::thread worker([&] {
        written = recording->writeFilesForVideoEncoding(delegate);
        done = true;
    });
    platform::RunLoop::main().runUntil([&] { return done && !delegate->results.empty(); }, 60);
    worker.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(delegate->progressReports.size(), 5u);
    EXPECT_EQ(delegate->results, std::vector<bool>{true});
    EXPECT_TRUE(delegate->onMainThread);
}

// A Documents path with "%" and letters beyond ASCII: the image sequence still reads every frame.
TEST_F(VideoWritingTest, HomeWithPercentAndNonAsciiLetters)
{
    TemporaryHome home("vidéo%04d-ü");
    auto recording = makeRecording(true);
    recordFiftyFrames(*recording, writeFrame("Ä/one.jpg", Color::rgba8(200, 30, 30)),
        writeFrame("Ä/two.jpg", Color::rgba8(30, 30, 200)));
    ASSERT_TRUE(recording->writeFilesForVideoEncoding(delegate));
    ProbedFile probed = probeMedia(recording->videoRecordingPath());
    ASSERT_TRUE(probed.opened);
    ASSERT_EQ(probed.streams.size(), 2u);
    EXPECT_EQ(probed.streams[0].packets, 50);
    Files::remove(AnimRecording::documentsPathAR());
}

} // namespace

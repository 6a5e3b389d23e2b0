// The recorder's video writer: the stopped performance becomes an MP4 (JPEG frames and an AAC track, encoded
// by the in-process front end) or, without an AAC encoder, an MJPEG AVI with PCM audio.
#include "Classes/Sharing/AnimRecording.h"

#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/MJPEG/zavi.h"
#include "Classes/ffmpeg/ffmpeg.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Screen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

static_assert(std::endian::native == std::endian::little, "AVI and WAV samples are written as they lie in memory");

namespace {

constexpr int kFramesPerSecond = 10;
constexpr double kSamplesPerFrame = 1102.5;
constexpr double kMP4Quality = 0.7;
constexpr double kAVIQuality = 0.4;

struct VideoSize {
    int width;
    int height;
};

VideoSize videoSize(bool tablet, bool mp4)
{
    if (mp4)
        return tablet ? VideoSize{480, 640} : VideoSize{320, 480};
    return tablet ? VideoSize{270, 360} : VideoSize{240, 360};
}

int videoBitRate(bool tablet) { return tablet ? 800000 : 400000; }

// Documents/AR anew and empty; errors are left to the steps that need the folder.
void recreateWorkFolder()
{
    std::string folder = AnimRecording::documentsPathAR();
    platform::Files::remove(folder);
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
}

// A literal "%" in a folder name, as the image sequence pattern must spell it.
std::string escapePercent(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    return escaped;
}

// The cached file is usable when it is at least as new as the image it was made from.
bool isFreshCopy(const std::string& copy, const std::string& source)
{
    std::error_code ec;
    auto copyTime = std::filesystem::last_write_time(copy, ec);
    if (ec)
        return false;
    auto sourceTime = std::filesystem::last_write_time(source, ec);
    return !ec && copyTime >= sourceTime;
}

// Reads the whole file into `bytes`, reusing its storage.
bool readInto(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    std::streamoff size = in.tellg();
    if (size <= 0)
        return false;
    bytes.resize(size_t(size));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

std::string numbered(const char* format, int32_t number)
{
    char name[64];
    std::snprintf(name, sizeof(name), format, int(number));
    return name;
}

} // namespace

std::string AnimRecording::documentsPathAR(const std::string& name)
{
    return platform::Paths::documentsPath(name.empty() ? "AR" : "AR/" + name);
}

std::string AnimRecording::videoRecordingPath() const
{
    return documentsPathAR(mIsFFmpegVideo ? "AR_Video.mp4" : "AR_Video.avi");
}

void AnimRecording::deleteFilesForVideoEncoding() { platform::Files::remove(documentsPathAR()); }

bool AnimRecording::writeFilesForVideoEncoding(std::weak_ptr<AnimRecordingDelegate> delegate)
{
    auto finish = [&delegate](bool videoExists) {
        if (!delegate.expired())
            platform::RunLoop::main().post([delegate, videoExists] {
                if (std::shared_ptr<AnimRecordingDelegate> receiver = delegate.lock())
                    receiver->convertDidFinish(videoExists);
            });
        return videoExists;
    };

    // One conversion at a time: they share the work folder. A second one is refused rather than waited
    // for, since the first may be waiting for the main thread.
    static std::mutex oneConversion;
    std::unique_lock lock(oneConversion, std::try_to_lock);
    if (!lock.owns_lock()) {
        platform::log("AnimRecording: a video is being written already\n");
        return finish(false);
    }
    // A stop asked for before this point holds (quit may come before the thread gets here); once this
    // conversion ends, so does the request.
    struct StopRequestEnds {
        std::atomic<bool>& stop;
        ~StopRequestEnds() { stop = false; }
    } stopRequestEnds{m_stopConversion};

    if (m_isVideoProcessed) {
        if (platform::Files::exists(videoRecordingPath()))
            return finish(true);
        // The file went with the work folder: this recording is written again.
        m_isVideoProcessed = false;
    }

    progressBarBase = 0;
    progressBarCurrentFactor = 1;
    m_delegate = delegate;
    recreateWorkFolder();
    mImageFinalPaths.clear();
    mImageFinalPaths.reserve(mImagePaths.size());

    const bool tablet = platform::Screen::main().isTablet();
    const VideoSize size = videoSize(tablet, mIsFFmpegVideo);
    bool written = false;
    if (mImagePaths.empty())
        platform::log("AnimRecording: no frames to write a video of\n");
    else if (mIsFFmpegVideo)
        written = writeMP4(size.width, size.height, videoBitRate(tablet));
    else
        written = writeAVI(size.width, size.height);

    if (written)
        setProcessedVideoPath(videoRecordingPath());
    else
        platform::Files::remove(videoRecordingPath());
    if (!written && m_stopConversion)
        platform::log("AnimRecording: the conversion was stopped; no video is written\n");
    m_isVideoProcessed = written;
    mImageFinalPaths = std::vector<std::string>();
    m_delegate.reset();
    return finish(written);
}

bool AnimRecording::writeMP4(int width, int height, int bitRate)
{
    progressBarBase = 0;
    progressBarCurrentFactor = 0.1f;
    bool failed = false;
    for (size_t i = 0; i < mImagePaths.size() && !failed; ++i) {
        const AnimLayeredImage& record = mImagePaths[i];
        std::optional<std::string> file;
        if (record.hasLayers())
            file = getJpgDataForLayeredImage(record, width, height, int32_t(i), nullptr);
        else if (platform::Files::exists(record.baseImagePath()))
            file = record.baseImagePath();
        if (file)
            mImageFinalPaths.push_back(*file);
        else
            failed = true;
        if (i % 10 == 0)
            updateProgress(int32_t(i));
        failed = failed || m_stopConversion;
    }
    if (failed) {
        if (!m_stopConversion)
            platform::log("AnimRecording: a frame has no image; no video is written\n");
        return false;
    }
    if (!writeFilesForVideoEncodingFFMPEG())
        return false;

    progressBarBase = 0.1f;
    progressBarCurrentFactor = 0.9f;
    const std::string audio = documentsPathAR("AR_Audio.caf");
    const std::string images = escapePercent(documentsPathAR()) + "/AR_%04d.jpg";
    const std::string rate = std::to_string(bitRate);
    const std::string frameSize = std::to_string(width) + "x" + std::to_string(height);
    const std::string output = videoRecordingPath();
    const char* const argv[] = {"ffmpeg", "-i", audio.c_str(), "-f", "image2", "-r", "10", "-i", images.c_str(), "-r",
        "10", "-acodec", "copy", "-b", rate.c_str(), "-s", frameSize.c_str(), "-y", output.c_str()};
    int status = m_videoEncoder(
        int(std::size(argv)), argv, [this](int32_t frames) { updateProgress(frames); }, &m_stopConversion);
    if (status != FfmpegStatus::kFinished) {
        platform::log("AnimRecording: the video encoder failed with status %d\n", status);
        return false;
    }
    return platform::Files::exists(output);
}

bool AnimRecording::writeFilesForVideoEncodingFFMPEG()
{
    recreateWorkFolder();
    const std::string wav = documentsPathAR("AR_Audio.wav");
    if (!writeSoundToWAVFileMono(wav, AQRecorder::GetRecordingAudioFormat()))
        return false;
    bool failed = !ConvertAudioUtils::ConvertToAAC(wav, documentsPathAR("AR_Audio.caf"))
        || !platform::Files::exists(wav);
    if (failed)
        platform::log("AnimRecording: the recording's sound could not be converted\n");

    for (size_t i = 0; i < mImageFinalPaths.size(); ++i) {
        std::error_code ec;
        std::filesystem::path target = std::filesystem::absolute(mImageFinalPaths[i], ec);
        if (!ec)
            std::filesystem::create_symlink(target, documentsPathAR(numbered("AR_%04d.jpg", int32_t(i))), ec);
        if (ec) {
            platform::log("AnimRecording: cannot link frame %zu: %s\n", i, ec.message().c_str());
            failed = true;
            break;
        }
    }
    return !failed;
}

bool AnimRecording::writeSoundToWAVFileMono(const std::string& path,
    const platform::AudioStreamDescription& format) const
{
    std::unique_ptr<platform::WavWriter> writer;
    if (platform::OSStatus status = platform::WavWriter::create(path, format, writer); status != 0) {
        platform::log("AudioFileCreateWithURL failed (%d)\n", int(status));
        return false;
    }
    platform::OSStatus status = writer->append(mAudioBuffer.get(), size_t(mCurrentAudioFrame) * sizeof(int16_t));
    if (status == 0)
        status = writer->finish();
    if (status != 0) {
        platform::log("AudioFileWrite failed (%d)\n", int(status));
        return false;
    }
    return true;
}

bool AnimRecording::writeSoundToWAVFile(const std::string& path, const platform::AudioStreamDescription& format) const
{
    if (format.formatID != platform::AudioStreamDescription::kLinearPCM || format.bitsPerChannel != 16) {
        platform::log("AudioFileCreateWithURL failed (%d)\n", int(platform::AudioError::kUnsupportedFormat));
        return false;
    }
    // Whatever channel count the description names, the file has two: 4 bytes per sample frame.
    const platform::AudioStreamDescription stereo
        = platform::AudioStreamDescription::signedIntegerPCM(format.sampleRate, 2, 16);
    std::unique_ptr<platform::WavWriter> writer;
    if (platform::OSStatus status = platform::WavWriter::create(path, stereo, writer); status != 0) {
        platform::log("AudioFileCreateWithURL failed (%d)\n", int(status));
        return false;
    }
    constexpr int32_t kFramesPerWrite = 4096;
    std::vector<int16_t> frames(size_t(kFramesPerWrite) * 2);
    platform::OSStatus status = 0;
    for (int32_t start = 0; start < mCurrentAudioFrame && status == 0; start += kFramesPerWrite) {
        const int32_t count = std::min(kFramesPerWrite, mCurrentAudioFrame - start);
        for (int32_t i = 0; i < count; ++i)
            frames[size_t(i) * 2] = frames[size_t(i) * 2 + 1] = mAudioBuffer[size_t(start + i)];
        status = writer->append(frames.data(), size_t(count) * 2 * sizeof(int16_t));
    }
    if (status == 0)
        status = writer->finish();
    if (status != 0) {
        platform::log("AudioFileWrite failed (%d)\n", int(status));
        return false;
    }
    return true;
}

std::optional<std::string> AnimRecording::processedVideoPath() const
{
    std::lock_guard lock(m_processedVideoPathLock);
    return m_processedVideoPath;
}

void AnimRecording::setProcessedVideoPath(std::optional<std::string> path)
{
    std::lock_guard lock(m_processedVideoPathLock);
    m_processedVideoPath = std::move(path);
}

std::shared_ptr<platform::Image> AnimRecording::imageByCropping(const platform::Image& image,
    const platform::Rect& rect)
{
    const int width = int(std::lround(rect.size.width));
    const int height = int(std::lround(rect.size.height));
    if (width <= 0 || height <= 0)
        return nullptr;
    platform::Canvas canvas(width, height);
    const platform::Size size = image.size();
    canvas.drawImage(image, platform::Rect(-rect.origin.x, -rect.origin.y, size.width, size.height));
    return canvas.makeImage(1.0);
}

bool AnimRecording::writeAVI(int width, int height)
{
    const std::string path = videoRecordingPath();
    const dravo_avi_audio_t audio = {1, 16, AQRecorder::kSampleRate};
    zavi_t* zavi = zavi_open(path.c_str(), width, height, "MJPG", kFramesPerSecond, &audio);
    if (!zavi) {
        platform::log("AnimRecording: cannot create %s\n", path.c_str());
        return false;
    }
    int countdown = 0;
    int32_t nextAudio = 0;
    // One buffer for every frame's bytes; it only grows.
    std::vector<uint8_t> frame;
    bool ok = true;
    for (size_t i = 0; i < mImagePaths.size() && ok; ++i) {
        // Per second: one chunk of sound, then ten frames.
        if (countdown <= 0) {
            countdown = kFramesPerSecond;
            int32_t written = addAudioToMJPEG(nextAudio, zavi, audio, kFramesPerSecond);
            ok = written >= 0;
            nextAudio += std::max(written, 0);
        }
        std::optional<std::string> file = ok
            ? getJpgDataForLayeredImage(mImagePaths[i], width, height, int32_t(i), &frame)
            : std::nullopt;
        if (!file || frame.empty()) {
            ok = false;
        } else {
            mImageFinalPaths.push_back(*file);
            ok = zavi_add_frame(zavi, frame.data(), int(frame.size())) == 0;
        }
        if (!ok)
            platform::log("AnimRecording: frame %zu could not be written\n", i);
        if (i % 10 == 0)
            updateProgress(int32_t(i));
        countdown -= 1;
        ok = ok && !m_stopConversion;
    }
    if (zavi_close(zavi) != 0) {
        if (ok)
            platform::log("AnimRecording: %s could not be completed\n", path.c_str());
        ok = false;
    }
    return ok;
}

int32_t AnimRecording::addAudioToMJPEG(int32_t startIndex, zavi_t* zavi, const dravo_avi_audio_t& audio,
    int32_t imgFramesCount) const
{
    const int32_t count = int32_t(imgFramesCount * kSamplesPerFrame);
    if (count < 1 || startIndex < 0 || count > mCurrentAudioFrame - startIndex)
        return 0;
    const int bytes = count * audio.channels * (audio.bits_per_sample / 8);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(mAudioBuffer.get() + startIndex);
    return zavi_add_audio(zavi, data, bytes) == 0 ? count : -1;
}

std::optional<std::string> AnimRecording::getJpgDataForLayeredImage(const AnimLayeredImage& record, int width,
    int height, int32_t frameNumber, std::vector<uint8_t>* outData)
{
    if (record.hasLayers()) {
        std::shared_ptr<platform::Image> merged = mergeLayers(record);
        if (!merged)
            return std::nullopt;
        std::vector<uint8_t> bytes = resizeAndRecompressImageFrame(*merged, width, height);
        if (bytes.empty())
            return std::nullopt;
        std::string path = platform::Paths::documentsPath(numbered("VideoFrame%03d.jpg", frameNumber));
        // Only the file is used when no bytes are asked for.
        if (!platform::Files::writeAtomically(path, bytes) && !outData)
            return std::nullopt;
        if (outData)
            *outData = std::move(bytes);
        return path;
    }

    const std::string& source = record.baseImagePath();
    if (source.empty())
        return std::nullopt;
    std::string cache = platform::Paths::documentsPath(resizedFrameCacheName(source, width, height));
    if (isFreshCopy(cache, source) && (!outData || readInto(cache, *outData)))
        return cache;
    std::shared_ptr<platform::Image> image = platform::Image::fromFile(source);
    if (!image) {
        platform::log("AnimRecording: cannot load frame %s\n", source.c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> bytes = resizeAndRecompressImageFrame(*image, width, height);
    if (bytes.empty())
        return std::nullopt;
    if (!platform::Files::writeAtomically(cache, bytes) && !outData)
        return std::nullopt;
    if (outData)
        *outData = std::move(bytes);
    return cache;
}

std::string AnimRecording::resizedFrameCacheName(const std::string& imagePath, int width, int height)
{
    // Folder and file stay apart ("%2F" stands for the slash; a "%" of either name is written "%25"), so
    // no two images share a name.
    auto escaped = [](const std::string& name) {
        std::string out;
        for (char c : name)
            out += c == '%' ? std::string("%25") : std::string(1, c);
        return out;
    };
    std::filesystem::path path(imagePath);
    return escaped(path.parent_path().filename().string()) + "%2F" + escaped(path.filename().string()) + "-"
        + std::to_string(width) + "x" + std::to_string(height);
}

std::vector<uint8_t> AnimRecording::resizeAndRecompressImageFrame(const platform::Image& image, int width,
    int height) const
{
    std::shared_ptr<platform::Image> resized = image.resized(width, height, platform::InterpolationQuality::Medium);
    if (!resized)
        return {};
    return resized->jpegData(mIsFFmpegVideo ? kMP4Quality : kAVIQuality);
}

std::shared_ptr<platform::Image> AnimRecording::mergeLayers(const AnimLayeredImage& record)
{
    std::shared_ptr<platform::Image> base = platform::Image::fromFile(record.baseImagePath());
    if (!base)
        return nullptr;
    const platform::Size size = base->size();
    platform::Canvas canvas(int(size.width), int(size.height));
    canvas.drawImage(*base, platform::Rect(0, 0, size.width, size.height));
    for (const auto& overlay : record.layeredImages()) {
        if (overlay->isNullImage())
            continue;
        // The shared frame cache locks itself, so the converting thread may use it.
        std::shared_ptr<platform::Image> image = SoundAnimation::loadCachedImageWithPath(*overlay->imagePath());
        if (!image)
            continue;
        const platform::Size overlaySize = image->size();
        const AnimRecordingImage::Point position = overlay->imagePosition();
        canvas.drawImage(*image, platform::Rect(position.x, position.y, overlaySize.width, overlaySize.height),
            overlay->imageOpacity());
    }
    return canvas.makeImage(1.0);
}

void AnimRecording::updateProgress(int32_t frameNumber)
{
    if (mImagePaths.empty())
        return;
    float part = float(frameNumber) / float(mImagePaths.size());
    if (part > 1)
        part = 1;
    float progress = progressBarBase + part * progressBarCurrentFactor;
    if (progress > 1)
        progress = 1;
    if (m_delegate.expired())
        return;
    std::weak_ptr<AnimRecordingDelegate> delegate = m_delegate;
    platform::RunLoop::main().postAndWait([delegate, progress] {
        if (std::shared_ptr<AnimRecordingDelegate> receiver = delegate.lock())
            receiver->updateConvertProgress(progress);
    });
}

#include "Classes/ConvertAudio/ConvertAudioUtils.h"

#include "Classes/ConvertAudio/CafWriter.h"
#include "Classes/Engine/CAX4CCString.h"
#include "Classes/Engine/CAXException.h"
#include "Classes/ffmpeg/AVPointers.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Settings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

using platform::AudioStreamDescription;

namespace {

// -1: the real probe; 0 or 1: the forced answer.
std::atomic<int> g_encoderOverride{-1};

// AAC-LC, as the CAF format flags name the MPEG-4 object type.
constexpr uint32_t kAACLowComplexity = 2;
// What one read moves from file to file.
constexpr uint32_t kBufferBytes = 32768;

const AVCodec* aacEncoder()
{
    int forced = g_encoderOverride.load();
    if (forced == 0)
        return nullptr;
    if (forced < 0 && platform::Settings::shared().string(ConvertAudioUtils::kEncoderSetting) == "off")
        return nullptr;
    return avcodec_find_encoder_by_name("aac");
}

void appendDescriptor(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& body)
{
    out.push_back(tag);
    size_t size = body.size();
    if (size < 0x80) {
        out.push_back(uint8_t(size));
    } else {
        for (int shift = 21; shift > 0; shift -= 7)
            out.push_back(uint8_t(0x80 | ((size >> shift) & 0x7F)));
        out.push_back(uint8_t(size & 0x7F));
    }
    out.insert(out.end(), body.begin(), body.end());
}

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The magic cookie of an AAC track: an MPEG-4 elementary stream descriptor (version and flags, then the
// ES descriptor) whose decoder-specific info is the encoder's AudioSpecificConfig.
std::vector<uint8_t> aacMagicCookie(const uint8_t* config, int configSize, uint32_t bitRate)
{
    std::vector<uint8_t> decoderConfig = {0x40, 0x15}; // MPEG-4 audio; an audio stream
    appendBigEndian(decoderConfig, 0, 3); // decoding buffer size
    appendBigEndian(decoderConfig, bitRate, 4); // maximum bit rate
    appendBigEndian(decoderConfig, bitRate, 4); // average bit rate
    appendDescriptor(decoderConfig, 0x05, std::vector<uint8_t>(config, config + configSize));

    std::vector<uint8_t> elementaryStream = {0x00, 0x00, 0x00}; // ES id, flags
    appendDescriptor(elementaryStream, 0x04, decoderConfig);
    appendDescriptor(elementaryStream, 0x06, {0x02}); // SL config: predefined for MP4

    std::vector<uint8_t> cookie = {0, 0, 0, 0};
    appendDescriptor(cookie, 0x03, elementaryStream);
    return cookie;
}

bool isSixteenBitPCM(const AudioStreamDescription& format)
{
    return format.formatID == AudioStreamDescription::kLinearPCM && format.bitsPerChannel == 16
        && (format.formatFlags & AudioStreamDescription::kFlagSignedInteger) != 0
        && (format.formatFlags & (AudioStreamDescription::kFlagFloat | AudioStreamDescription::kFlagBigEndian)) == 0
        && format.channelsPerFrame > 0 && format.bytesPerFrame == 2 * format.channelsPerFrame;
}

bool sampleRateSupported(const AVCodec* codec, int rate)
{
    if (!codec->supported_samplerates)
        return rate > 0;
    for (const int* r = codec->supported_samplerates; *r; ++r)
        if (*r == rate)
            return true;
    return false;
}

// Feeds an encoder with 16-bit samples in frames of its frame size and writes what comes out.
class AACEncoding {
public:
    AACEncoding(AVCodecContext* context, CafWriter& writer)
        : m_context(context)
        , m_writer(writer)
    {
        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_frame || !m_packet)
            throw CAXException("ExtAudioFileCreateNew", platform::AudioError::kParam);
        m_frame->format = context->sample_fmt;
        m_frame->nb_samples = context->frame_size;
        m_frame->sample_rate = context->sample_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &context->ch_layout) < 0
            || av_frame_get_buffer(m_frame.get(), 0) < 0)
            throw CAXException("ExtAudioFileCreateNew", platform::AudioError::kParam);
    }

    void add(const int16_t* samples, uint32_t frames)
    {
        const int channels = m_context->ch_layout.nb_channels;
        for (uint32_t i = 0; i < frames; ++i) {
            if (m_pending == 0 && av_frame_make_writable(m_frame.get()) < 0)
                throw CAXException("ExtAudioFileWrite", platform::AudioError::kParam);
            for (int c = 0; c < channels; ++c)
                reinterpret_cast<float*>(m_frame->extended_data[c])[m_pending] = samples[i * channels + c] / 32768.0f;
            if (++m_pending == m_context->frame_size)
                sendPending();
        }
        m_validFrames += frames;
    }

    void finish()
    {
        if (m_pending > 0)
            sendPending();
        send(nullptr);
    }

    int64_t validFrames() const { return m_validFrames; }

private:
    void sendPending()
    {
        m_frame->nb_samples = m_pending;
        m_frame->pts = m_framesSent;
        m_framesSent += m_pending;
        m_pending = 0;
        send(m_frame.get());
    }

    void send(AVFrame* frame)
    {
        if (int status = avcodec_send_frame(m_context, frame); status < 0)
            throw CAXException("ExtAudioFileWrite", status);
        for (;;) {
            int status = avcodec_receive_packet(m_context, m_packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            if (status < 0)
                throw CAXException("ExtAudioFileWrite", status);
            bool written = m_writer.writePacket(m_packet->data, size_t(m_packet->size));
            av_packet_unref(m_packet.get());
            if (!written)
                throw CAXException("ExtAudioFileWrite", platform::AudioError::kIO);
        }
    }

    AVCodecContext* m_context;
    CafWriter& m_writer;
    AVFramePtr m_frame;
    AVPacketPtr m_packet;
    int m_pending = 0;
    int64_t m_framesSent = 0;
    int64_t m_validFrames = 0;
};

// One sample of integer PCM as 16 bits: 8-bit WAV samples are unsigned; deeper ones keep their top 16 bits.
int16_t sixteenBits(const uint8_t* sample, uint32_t bytes)
{
    if (bytes == 1)
        return int16_t((int(sample[0]) - 128) * 256);
    return int16_t(uint16_t(sample[bytes - 2] | (sample[bytes - 1] << 8)));
}

int32_t convertToPCM(platform::WavReader& input, const AudioStreamDescription& inputFormat,
    const std::string& outputPath, uint32_t fileType, const AudioStreamDescription& outputFormat)
{
    const AudioStreamDescription& format = input.format();
    const uint32_t sampleBytes = format.bitsPerChannel / 8;
    // A frame wider than the buffer (thousands of channels) could never be read.
    if (format != inputFormat || format.bytesPerFrame > kBufferBytes)
        throw CAXException("ExtAudioFileSetProperty inFile, kExtAudioFileProperty_ClientDataFormat",
            platform::AudioError::kUnsupportedFormat);
    // Samples pass as they are read; only their depth changes, never their rate or channels.
    if (fileType != ConvertAudioUtils::kFileTypeWAVE || outputFormat.bitsPerChannel != 16
        || outputFormat.channelsPerFrame != format.channelsPerFrame || outputFormat.sampleRate != format.sampleRate)
        throw CAXException("ExtAudioFileSetProperty outFile, kExtAudioFileProperty_ClientDataFormat",
            platform::AudioError::kUnsupportedFormat);
    std::unique_ptr<platform::WavWriter> output;
    XThrowIfError(platform::WavWriter::create(outputPath, outputFormat, output), "ExtAudioFileCreateNew");

    std::vector<uint8_t> buffer(kBufferBytes);
    std::vector<int16_t> converted;
    const uint32_t framesPerRead = kBufferBytes / format.bytesPerFrame;
    int64_t position = 0;
    for (;;) {
        uint32_t frames = framesPerRead;
        uint32_t bytes = kBufferBytes;
        XThrowIfError(input.readPackets(position, frames, buffer.data(), bytes), "ExtAudioFileRead");
        if (frames == 0)
            break;
        const size_t samples = size_t(frames) * format.channelsPerFrame;
        converted.resize(samples);
        for (size_t i = 0; i < samples; ++i)
            converted[i] = sixteenBits(buffer.data() + i * sampleBytes, sampleBytes);
        XThrowIfError(output->append(converted.data(), samples * sizeof(int16_t)), "ExtAudioFileWrite");
        position += frames;
    }
    XThrowIfError(output->finish(), "ExtAudioFileDispose");
    return 0;
}

} // namespace

bool ConvertAudioUtils::IsAACAudioEncoderAvailable() { return IsAudioEncoderAvailable(kFormatAAC); }

bool ConvertAudioUtils::IsAudioEncoderAvailable(uint32_t formatId)
{
    if (formatId == kFormatAAC) {
        bool available = aacEncoder() != nullptr;
        if (!available)
            platform::log("ConvertAudioUtils: no AAC encoder: videos are written as AVI\n");
        return available;
    }
    if (formatId == AudioStreamDescription::kLinearPCM)
        return true;
    return false;
}

void ConvertAudioUtils::setEncoderAvailableOverride(std::optional<bool> available)
{
    g_encoderOverride = available ? int(*available) : -1;
}

int64_t ConvertAudioUtils::aacBitRate(double sampleRate, uint32_t channels)
{
    // The encoder takes at most 6144 bits per 1024 samples of a channel; stay well inside that.
    int64_t perChannel = std::min<int64_t>(32000, int64_t(sampleRate * 6144 / 1024) / 2);
    return perChannel * std::max<uint32_t>(channels, 1);
}

bool ConvertAudioUtils::ConvertToAAC(const std::string& inputPath, const std::string& outputPath)
{
    return convert(inputPath, outputPath, kFileTypeCAF, kFormatAAC, 16);
}

bool ConvertAudioUtils::ConvertToWAV(const std::string& inputPath, const std::string& outputPath)
{
    return convert(inputPath, outputPath, kFileTypeWAVE, AudioStreamDescription::kLinearPCM, 0);
}

bool ConvertAudioUtils::convert(const std::string& inputPath, const std::string& outputPath, uint32_t fileType,
    uint32_t formatId, uint32_t bitDepth)
{
    AudioStreamDescription inputFormat;
    AudioStreamDescription outputFormat;
    bool converted = false;
    try {
        ConstructOutputFormatFromArgs(inputPath, fileType, formatId, 0.0, inputFormat, bitDepth, outputFormat);
        converted = ConvertFile(inputPath, inputFormat, outputPath, fileType, outputFormat, 0) == 0;
    } catch (const CAXException& e) {
        // Two lines: the log keeps each message to one.
        platform::log("Error in: %s\n", e.operation());
        platform::log("Exception thrown: %s\n", CAX4CCString(e.status()).get());
    } catch (...) {
        platform::log("Unspecified exception\n");
    }
    // Only a file can be what this conversion wrote: a folder, link or FIFO in its place was refused and stays.
    std::error_code ec;
    if (!converted && std::filesystem::is_regular_file(std::filesystem::symlink_status(outputPath, ec)))
        platform::Files::remove(outputPath);
    return converted;
}

void GetFormatFromInputFile(const platform::WavReader& file, AudioStreamDescription& format) { format = file.format(); }

void ConstructOutputFormatFromArgs(const std::string& inputPath, uint32_t fileType, uint32_t formatId,
    double sampleRate, AudioStreamDescription& inputFormat, uint32_t bitDepth, AudioStreamDescription& outputFormat)
{
    std::unique_ptr<platform::WavReader> input;
    XThrowIfError(platform::WavReader::open(inputPath, input), "AudioFileOpen");
    GetFormatFromInputFile(*input, inputFormat);
    // Only linear PCM is read here, so a sample rate may always be asked for.
    if (formatId == 0) {
        if (sampleRate > 0) {
            outputFormat = inputFormat;
            outputFormat.sampleRate = sampleRate;
            return;
        }
        formatId = platform::fourCharCode("ima4");
    }
    outputFormat = AudioStreamDescription();
    outputFormat.sampleRate = sampleRate > 0 ? sampleRate : inputFormat.sampleRate;
    outputFormat.formatID = formatId;
    outputFormat.channelsPerFrame = inputFormat.channelsPerFrame;
    if (formatId == AudioStreamDescription::kLinearPCM) {
        outputFormat.bitsPerChannel = bitDepth != 0 ? bitDepth : 16;
        outputFormat.framesPerPacket = 1;
        outputFormat.bytesPerFrame = outputFormat.channelsPerFrame * outputFormat.bitsPerChannel / 8;
        outputFormat.bytesPerPacket = outputFormat.bytesPerFrame;
        outputFormat.formatFlags = AudioStreamDescription::kFlagSignedInteger | AudioStreamDescription::kFlagPacked;
        if (fileType != ConvertAudioUtils::kFileTypeWAVE)
            outputFormat.formatFlags |= AudioStreamDescription::kFlagBigEndian;
        return;
    }
    if (formatId != ConvertAudioUtils::kFormatAAC)
        throw CAXException("AudioFormatGetProperty kAudioFormatProperty_FormatInfo",
            platform::AudioError::kUnsupportedFormat);
    outputFormat.formatFlags = kAACLowComplexity;
    outputFormat.framesPerPacket = 1024;
}

int32_t ConvertFile(const std::string& inputPath, const AudioStreamDescription& inputFormat,
    const std::string& outputPath, uint32_t fileType, const AudioStreamDescription& outputFormat, uint32_t bitRate)
{
    std::unique_ptr<platform::WavReader> input;
    XThrowIfError(platform::WavReader::open(inputPath, input), "ExtAudioFileOpen");
    if (outputFormat.formatID == AudioStreamDescription::kLinearPCM)
        return convertToPCM(*input, inputFormat, outputPath, fileType, outputFormat);
    if (!isSixteenBitPCM(input->format()) || input->format() != inputFormat)
        throw CAXException("ExtAudioFileSetProperty inFile, kExtAudioFileProperty_ClientDataFormat",
            platform::AudioError::kUnsupportedFormat);
    if (fileType != ConvertAudioUtils::kFileTypeCAF || outputFormat.formatID != ConvertAudioUtils::kFormatAAC
        || outputFormat.channelsPerFrame != inputFormat.channelsPerFrame || outputFormat.channelsPerFrame > 2
        || outputFormat.sampleRate != inputFormat.sampleRate)
        throw CAXException("ExtAudioFileSetProperty outFile, kExtAudioFileProperty_ClientDataFormat",
            platform::AudioError::kUnsupportedFormat);

    const AVCodec* codec = aacEncoder();
    const int rate = int(outputFormat.sampleRate);
    if (!codec || !sampleRateSupported(codec, rate))
        throw CAXException("ExtAudioFileCreateNew", platform::AudioError::kUnsupportedFormat);
    AVCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        throw CAXException("ExtAudioFileCreateNew", platform::AudioError::kParam);
    context->sample_rate = rate;
    context->time_base = AVRational{1, rate};
    av_channel_layout_default(&context->ch_layout, int(outputFormat.channelsPerFrame));
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->profile = FF_PROFILE_AAC_LOW;
    // The library's default bit rate is more than the encoder can spend at low sample rates.
    context->bit_rate = bitRate != 0
        ? bitRate
        : ConvertAudioUtils::aacBitRate(outputFormat.sampleRate, outputFormat.channelsPerFrame);
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int status = avcodec_open2(context.get(), codec, nullptr); status < 0)
        throw CAXException("ExtAudioFileCreateNew", status);
    if (context->frame_size <= 0 || context->extradata_size <= 0)
        throw CAXException("ExtAudioFileCreateNew", platform::AudioError::kUnsupportedFormat);

    AudioStreamDescription fileFormat = outputFormat;
    fileFormat.framesPerPacket = uint32_t(context->frame_size);
    std::unique_ptr<CafWriter> output = CafWriter::create(outputPath, fileFormat,
        aacMagicCookie(context->extradata, context->extradata_size, uint32_t(context->bit_rate)));
    if (!output)
        throw CAXException("ExtAudioFileCreateNew", platform::AudioError::kFilePermission);

    AACEncoding encoding(context.get(), *output);
    const uint32_t framesPerRead = kBufferBytes / inputFormat.bytesPerFrame;
    std::vector<int16_t> buffer(kBufferBytes / sizeof(int16_t));
    int64_t position = 0;
    for (;;) {
        uint32_t frames = framesPerRead;
        uint32_t bytes = kBufferBytes;
        XThrowIfError(input->readPackets(position, frames, buffer.data(), bytes), "ExtAudioFileRead");
        if (frames == 0)
            break;
        encoding.add(buffer.data(), frames);
        position += frames;
    }
    encoding.finish();

    // Frames decoded from the packets: the encoder's delay, the samples, then the padding of the last packet.
    const int64_t decoded = output->packetCount() * context->frame_size;
    const int64_t valid = encoding.validFrames();
    const int64_t priming = std::clamp<int64_t>(context->initial_padding, 0, std::max<int64_t>(0, decoded - valid));
    const int64_t remainder = std::max<int64_t>(0, decoded - valid - priming);
    if (!output->finish(valid, int32_t(priming), int32_t(remainder)))
        throw CAXException("ExtAudioFileDispose", platform::AudioError::kIO);
    return 0;
}

#include "Platform/Audio/AudioFileDecoder.h"

#include "Platform/Audio/AudioTypes.h"
#include "Platform/Foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

// The highest rate sound cards record at.
constexpr int kMaxSampleRate = 768000;

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

struct AudioFileDecoder::State {
    std::string path;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool inputEnded = false; // every packet has gone to the decoder
    bool finished = false; // the decoder and the resampler are drained too
    uint64_t produced = 0;
    std::string decodeError; // the last packet the decoder refused
    std::vector<int16_t> pending;
    size_t pendingStart = 0;

    ~State()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Appends the converted samples of `input` (null: what the resampler still holds).
    void convert(const AVFrame* input)
    {
        int inSamples = input ? input->nb_samples : 0;
        int room = swr_get_out_samples(resampler, inSamples);
        if (room <= 0)
            return;
        size_t old = pending.size();
        pending.resize(old + size_t(room));
        auto* out = reinterpret_cast<uint8_t*>(pending.data() + old);
        int got = swr_convert(resampler, &out, room,
            input ? const_cast<const uint8_t**>(input->extended_data) : nullptr, inSamples);
        if (got < 0) {
            log("audio input %s: cannot convert its sound: %s", path.c_str(), avError(got).c_str());
            got = 0;
        }
        pending.resize(old + size_t(got));
        produced += uint64_t(got);
    }
};

std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open(const std::string& path, std::string& error)
{
    // A FIFO or a device would block or never end: only a regular file is a recording.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "it is a folder";
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "it is not a regular file";
        return nullptr;
    }

    auto state = std::make_unique<State>();
    state->path = path;
    // Read as a file and nothing else: a name is never taken for a URL or a pipe, and a playlist inside
    // cannot reach out to the network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    std::string url = "file:" + path;
    int rc = avformat_open_input(&state->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = avError(rc);
        return nullptr;
    }
    rc = avformat_find_stream_info(state->format, nullptr);
    if (rc < 0) {
        error = avError(rc);
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    rc = av_find_best_stream(state->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (rc < 0) {
        error = rc == AVERROR_STREAM_NOT_FOUND ? "it holds no sound"
            : rc == AVERROR_DECODER_NOT_FOUND  ? "its sound is in a format that cannot be decoded"
                                               : avError(rc);
        return nullptr;
    }
    state->stream = rc;
    state->codec = avcodec_alloc_context3(decoder);
    if (!state->codec || avcodec_parameters_to_context(state->codec, state->format->streams[rc]->codecpar) < 0
        || (rc = avcodec_open2(state->codec, decoder, nullptr)) < 0) {
        error = "its sound cannot be decoded";
        return nullptr;
    }
    int channels = state->codec->ch_layout.nb_channels;
    if (channels <= 0 || state->codec->sample_rate <= 0) {
        error = "its sound has no channels or no sample rate";
        return nullptr;
    }
    // A damaged header can claim any rate, and the converter's filters grow with it: from hundreds of
    // megahertz, building them takes minutes and gigabytes.
    if (state->codec->sample_rate > kMaxSampleRate) {
        error = "its sample rate of " + std::to_string(state->codec->sample_rate) + " Hz is beyond any sound card's";
        return nullptr;
    }
    AVChannelLayout in{};
    if (state->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, channels);
    else
        av_channel_layout_copy(&in, &state->codec->ch_layout);
    AVChannelLayout mono{};
    av_channel_layout_default(&mono, 1);
    rc = swr_alloc_set_opts2(&state->resampler, &mono, AV_SAMPLE_FMT_S16,
        int(AudioStreamDescription::kDeviceSampleRate), &in, state->codec->sample_fmt, state->codec->sample_rate, 0,
        nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&mono);
    if (rc < 0 || swr_init(state->resampler) < 0) {
        error = "its sound cannot be converted to 11025 Hz mono";
        return nullptr;
    }
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    if (!state->packet || !state->frame) {
        error = "out of memory";
        return nullptr;
    }

    std::unique_ptr<AudioFileDecoder> result(new AudioFileDecoder(std::move(state)));
    // The first samples prove the sound decodes; a file of nothing but undecodable packets is refused.
    State& s = *result->m_state;
    while (s.pending.empty() && result->decodeMore()) { }
    if (s.produced == 0 && !s.decodeError.empty()) {
        error = "its sound cannot be decoded: " + s.decodeError;
        return nullptr;
    }
    return result;
}

AudioFileDecoder::AudioFileDecoder(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

AudioFileDecoder::~AudioFileDecoder() = default;

bool AudioFileDecoder::decodeMore()
{
    State& s = *m_state;
    while (!s.finished) {
        int rc = avcodec_receive_frame(s.codec, s.frame);
        if (rc == 0) {
            s.convert(s.frame);
            av_frame_unref(s.frame);
            return true;
        }
        if (rc == AVERROR_EOF) {
            s.convert(nullptr);
            s.finished = true;
            return true;
        }
        if (rc != AVERROR(EAGAIN)) {
            log("audio input %s: decoding stopped: %s", s.path.c_str(), avError(rc).c_str());
            s.convert(nullptr);
            s.finished = true;
            return true;
        }
        if (s.inputEnded) {
            // The decoder asks for more after its flush: nothing more will come.
            s.convert(nullptr);
            s.finished = true;
            return true;
        }
        rc = av_read_frame(s.format, s.packet);
        if (rc < 0) {
            if (rc != AVERROR_EOF)
                log("audio input %s: the rest of the file cannot be read: %s", s.path.c_str(), avError(rc).c_str());
            avcodec_send_packet(s.codec, nullptr);
            s.inputEnded = true;
            continue;
        }
        if (s.packet->stream_index == s.stream) {
            rc = avcodec_send_packet(s.codec, s.packet);
            // A damaged packet is skipped, as a player would.
            if (rc < 0 && rc != AVERROR(EAGAIN))
                s.decodeError = avError(rc);
        }
        av_packet_unref(s.packet);
    }
    return false;
}

size_t AudioFileDecoder::read(int16_t* out, size_t count)
{
    State& s = *m_state;
    size_t done = 0;
    while (done < count) {
        if (s.pendingStart == s.pending.size()) {
            s.pending.clear();
            s.pendingStart = 0;
            if (!decodeMore())
                break;
            continue;
        }
        size_t n = std::min(count - done, s.pending.size() - s.pendingStart);
        std::memcpy(out + done, s.pending.data() + s.pendingStart, n * sizeof(int16_t));
        done += n;
        s.pendingStart += n;
    }
    return done;
}

} // namespace platform

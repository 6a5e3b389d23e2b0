/*
 * Opens a media file through libavformat and reports its container format, each stream's codec
 * parameters, the packets read and a length from their timestamps. The free functions work on
 * their own, but they fit together: a test can write `dampedNoise` into a file, decode it back
 * with `decodeAudio`, and align the result with `bestLag` to find how far an encoder shifted the
 * sound.
 */
#pragma once

// Reads a media file back through libavformat/libavcodec, so tests check what real players will see.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct ProbedStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    std::string codec;
    int width = 0;
    int height = 0;
    // Taken from avg_frame_rate, else from r_frame_rate, and 0 when both have a zero denominator,
    // since av_q2d would divide by it.
    double frameRate = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t extradataSize = 0;
    // From the packets actually read.
    int64_t packets = 0;
    // From the earliest timestamp to the latest timestamp plus duration, in seconds, and 0 when no
    // packet had a timestamp.
    double seconds = 0;
    std::vector<std::vector<uint8_t>> packetData;
};

// When `opened` is false the file could not be opened or its stream info not found, and `streams`
// is empty.
struct ProbedFile {
    bool opened = false;
    std::string format;
    std::vector<ProbedStream> streams;
};

// Opens the file, reads every packet and measures each stream's length from its packets' timestamps.
// `keepPackets` keeps the packets' bytes (for comparing copied streams).
inline ProbedFile probeMedia(const std::string& path, bool keepPackets = false)
{
    ProbedFile result;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return result;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return result;
    }
    result.opened = true;
    result.format = context->iformat->name;
    // Indexed by stream_index; AV_NOPTS_VALUE marks a stream that has shown no timestamp yet.
    std::vector<int64_t> firstPts(context->nb_streams, AV_NOPTS_VALUE);
    std::vector<int64_t> endPts(context->nb_streams, AV_NOPTS_VALUE);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        ProbedStream probed;
        probed.type = stream->codecpar->codec_type;
        probed.codec = avcodec_get_name(stream->codecpar->codec_id);
        probed.width = stream->codecpar->width;
        probed.height = stream->codecpar->height;
        probed.frameRate = stream->avg_frame_rate.den ? av_q2d(stream->avg_frame_rate) : 0;
        if (probed.frameRate == 0 && stream->r_frame_rate.den)
            probed.frameRate = av_q2d(stream->r_frame_rate);
        probed.sampleRate = stream->codecpar->sample_rate;
        probed.channels = stream->codecpar->ch_layout.nb_channels;
        probed.extradataSize = stream->codecpar->extradata_size;
        result.streams.push_back(probed);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        unsigned index = unsigned(packet->stream_index);
        ProbedStream& probed = result.streams[index];
        probed.packets += 1;
        if (keepPackets)
            probed.packetData.emplace_back(packet->data, packet->data + packet->size);
        // Falls back to dts when a packet has no pts.
        int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts != AV_NOPTS_VALUE) {
            // The minimum is kept, and not the first value, because packets can come out of
            // presentation order.
            if (firstPts[index] == AV_NOPTS_VALUE || pts < firstPts[index])
                firstPts[index] = pts;
            // Example: if the first pts is 0 and the last packet has pts 1024 and duration 1024 in
            // a 1/44100 time base, `seconds` becomes 2048/44100, about 0.046 s.
            int64_t end = pts + packet->duration;
            if (endPts[index] == AV_NOPTS_VALUE || end > endPts[index])
                endPts[index] = end;
        }
        // av_read_frame must be given an emptied packet, so its data is released before the packet
        // is read into again.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (firstPts[i] != AV_NOPTS_VALUE)
            result.streams[i].seconds = double(endPts[i] - firstPts[i]) * av_q2d(context->streams[i]->time_base);
    }
    avformat_close_input(&context);
    return result;
}

// The first audio stream decoded to mono float samples (channels averaged); empty when it cannot be read.
inline std::vector<float> decodeAudio(const std::string& path, int* sampleRate = nullptr)
{
    std::vector<float> samples;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return samples;
    const AVCodec* codec = nullptr;
    // -1 means no audio stream, and then nothing is decoded.
    int index = -1;
    if (avformat_find_stream_info(context, nullptr) >= 0)
        index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* decoder = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, context->streams[index]->codecpar) < 0
        || avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        avformat_close_input(&context);
        return samples;
    }
    // Reports the decoder's own rate, because the samples are not resampled.
    if (sampleRate)
        *sampleRate = decoder->sample_rate;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        // Takes frames until the decoder wants more input or has ended.
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            int channels = frame->ch_layout.nb_channels;
            for (int s = 0; s < frame->nb_samples; ++s) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    // Only planar float and 16-bit formats are summed; any other format adds
                    // nothing, so its samples come out as zero.
                    switch (frame->format) {
                    case AV_SAMPLE_FMT_FLTP:
                        sum += reinterpret_cast<const float*>(frame->extended_data[c])[s];
                        break;
                    case AV_SAMPLE_FMT_S16:
                        // In interleaved audio all channels share plane 0: for stereo, sample 3 of
                        // channel 1 is at 3 * 2 + 1 = 7.
                        sum += reinterpret_cast<const int16_t*>(frame->extended_data[0])[s * channels + c] / 32768.0f;
                        break;
                    case AV_SAMPLE_FMT_S16P:
                        sum += reinterpret_cast<const int16_t*>(frame->extended_data[c])[s] / 32768.0f;
                        break;
                    default:
                        break;
                    }
                }
                // A frame with no channels gives 0 for each sample.
                samples.push_back(channels ? sum / float(channels) : 0.0f);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(context, packet) >= 0) {
        // Packets of other streams are skipped, and a packet the decoder refuses is not followed
        // by draining.
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    // A null packet puts the decoder in draining mode, so the frames it still holds come out in
    // the last drain.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return samples;
}

// The lag, within ±`maxLag` samples, at which `other` best matches `reference`: other[i + lag] ~ reference[i].
// Compared over `length` samples of the reference from `from` on, by normalised cross-correlation.
inline int bestLag(const std::vector<float>& reference, const std::vector<float>& other, size_t from, size_t length,
    int maxLag)
{
    int best = 0;
    // Scores lie between -1 and 1, and -1 is given when either side is silent, so -2 lets the
    // first lag always win. Because the test is strict, a tie keeps the earlier, more negative
    // lag.
    double bestScore = -2;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double dot = 0, energyA = 0, energyB = 0;
        // Lags that reach past either vector compare fewer samples, and reference indices past its
        // end are not compared.
        for (size_t i = from; i < from + length && i < reference.size(); ++i) {
            long j = long(i) + lag;
            if (j < 0 || size_t(j) >= other.size())
                continue;
            dot += double(reference[i]) * other[size_t(j)];
            energyA += double(reference[i]) * reference[i];
            energyB += double(other[size_t(j)]) * other[size_t(j)];
        }
        // Example: if other[i + 3] equals reference[i] over the window, lag 3 scores 1 and is
        // returned.
        double score = energyA > 0 && energyB > 0 ? dot / std::sqrt(energyA * energyB) : -1;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Noise with its top octave damped (so a low-rate encoder keeps most of it): no two stretches alike, so a
// cross-correlation has one clear peak.
inline std::vector<int16_t> dampedNoise(size_t count, int amplitude = 8000, uint32_t seed = 12345)
{
    std::vector<int16_t> samples(count);
    uint32_t state = seed;
    int previous = 0;
    for (size_t i = 0; i < count; ++i) {
        // A linear congruential step, so the same seed always gives the same noise.
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits are mapped into -amplitude to +amplitude: for 8000, the value is taken
        // modulo 16001 and 8000 is subtracted.
        int value = int((state >> 16) % uint32_t(2 * amplitude + 1)) - amplitude;
        // Averaging each value with the previous one damps the highest frequencies, and the result
        // stays within ±amplitude.
        samples[i] = int16_t((value + previous) / 2);
        previous = value;
    }
    return samples;
}

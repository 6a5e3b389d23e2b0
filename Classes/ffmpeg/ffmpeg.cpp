/*
 * Runs one conversion inside the process. The argument vector is parsed into options, and a
 * Transcoder then works through its steps in a fixed order: open the inputs, choose the streams,
 * open the video decoder, create the output with an MPEG-4 encoder and an audio stream, and write
 * the header. It then reads packets from whichever input is furthest behind in time. Video is
 * decoded, scaled and re-timed to a constant frame rate; audio packets are copied with their CAF
 * priming and padding trimmed. The decoder and encoder are then drained and the trailer written. A
 * static mutex lets only one conversion run at a time, and the destructor deletes an output file
 * it created but never finished.
 */
#include "Classes/ffmpeg/ffmpeg.h"

#include "Classes/ffmpeg/AVPointers.h"
#include "Classes/ffmpeg/CafPacketTable.h"
#include "Classes/ffmpeg/cmdutils.h"
#include "Platform/Foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kBicubic = SWS_BICUBIC;
// Passed as gop_size, so the encoder places a keyframe at least every 12 frames.
constexpr int kGopSize = 12;
constexpr double kReportInterval = 0.5;

// Turns a negative libav status into readable text; the buffer starts zeroed, so the returned
// string is always terminated.
std::string errorText(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(status, text, sizeof(text));
    return text;
}

// Lets a unique_ptr release the scaler through sws_freeContext.
struct ScalerDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Reports encoded frames at most every half second; the first chance only starts the clock.
class ProgressReport {
public:
    explicit ProgressReport(const EncodingProgressCallback& callback) : m_callback(callback) { }

    // Calls that are not the last are throttled: the first only records the time, and later ones
    // report only once 0.5 s have passed since the previous report. A last call always reports.
    // For example, calls at 0 s, 0.3 s and 0.6 s report only at 0.6 s.
    void update(int32_t frames, bool last)
    {
        auto now = std::chrono::steady_clock::now();
        if (!last) {
            if (!m_started) {
                m_started = true;
                m_lastReport = now;
                return;
            }
            if (std::chrono::duration<double>(now - m_lastReport).count() < kReportInterval)
                return;
        }
        m_lastReport = now;
        if (m_callback)
            m_callback(frames);
    }

private:
    // Held by reference, so the callback must outlive this object; here it is main_ffmpeg's
    // argument.
    const EncodingProgressCallback& m_callback;
    std::chrono::steady_clock::time_point m_lastReport;
    bool m_started = false;
};

// The full-range pixel formats JPEG decoders answer, as their plain twins plus a range flag, so the
// scaler converts the range instead of warning about it.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange)
{
    // For any other format, fullRange is left as the caller set it, so a range already taken from
    // the frame's color_range is kept.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    default:
        return format;
    }
}

class Transcoder {
public:
    // Dereferences options.output, so it must be set; parse_options refuses a line without an
    // output.
    Transcoder(const FfmpegOptions& options, const EncodingProgressCallback& progress, const std::atomic<bool>* stop)
        : m_options(options), m_output(*options.output), m_report(progress), m_stop(stop)
    {
    }

    // On success, run has already closed pb and avio_closep has nulled it, so it is not closed
    // twice here. The smart-pointer members release the codecs, frames and packet.
    ~Transcoder()
    {
        if (m_outputContext) {
            if (m_outputContext->pb)
                avio_closep(&m_outputContext->pb);
            avformat_free_context(m_outputContext);
        }
        // Whatever went wrong, no half-written video stays behind.
        if (m_outputCreated && !m_finished)
            std::remove(m_output.path.c_str());
    }

    // The steps must run in this order, because openVideoEncoder reads the decoder's size and the
    // output format's flags.
    int run()
    {
        if (!openInputs() || !openVideoDecoder() || !openOutput() || !writeHeader())
            return FfmpegStatus::kFailed;
        int status = copyAndEncode();
        if (status != FfmpegStatus::kFinished)
            return status;
        if (int r = av_write_trailer(m_outputContext); r < 0) {
            platform::log("Error writing trailer of %s: %s\n", m_output.path.c_str(), errorText(r).c_str());
            return FfmpegStatus::kFailed;
        }
        // The file is closed here, not in the destructor, so that a failed final write is reported
        // as a failure.
        if (int r = avio_closep(&m_outputContext->pb); r < 0) {
            platform::log("Error closing %s: %s\n", m_output.path.c_str(), errorText(r).c_str());
            return FfmpegStatus::kFailed;
        }
        // Set only after the file is closed, so every earlier failure or stop leads the destructor
        // to delete the file.
        m_finished = true;
        m_report.update(m_framesEncoded, true);
        return FfmpegStatus::kFinished;
    }

private:
    struct Input {
        AVInputContextPtr context;
        bool ended = false;
        // Time of the last packet read, in seconds, to read the inputs in step.
        double time = -std::numeric_limits<double>::infinity();
    };

    // avio_find_protocol_name answers null for an unknown scheme. A plain path without a scheme is
    // answered as "file".
    static bool isFileProtocol(const std::string& path)
    {
        const char* protocol = avio_find_protocol_name(path.c_str());
        return protocol && std::string(protocol) == "file";
    }

    bool openInputs()
    {
        for (const FfmpegInputOptions& in : m_options.inputs) {
            const AVInputFormat* format = nullptr;
            // An empty format leaves the demuxer to be found by probing.
            if (!in.format.empty() && !(format = av_find_input_format(in.format.c_str()))) {
                platform::log("Unknown input format: '%s'\n", in.format.c_str());
                return false;
            }
            if (!isFileProtocol(in.path)) {
                platform::log("%s: only local files can be read\n", in.path.c_str());
                return false;
            }
            AVDictionary* raw = nullptr;
            // Limits the demuxer to the file protocol, including the files it opens itself, such
            // as the members of an image sequence.
            av_dict_set(&raw, "protocol_whitelist", "file", 0);
            if (format && std::string(format->name) == "image2") {
                // Numbered files only: never a glob, whatever characters the folder's name holds.
                av_dict_set(&raw, "pattern_type", "sequence", 0);
                if (in.frameRate)
                    av_dict_set(&raw, "framerate",
                        (std::to_string(in.frameRate->first) + "/" + std::to_string(in.frameRate->second)).c_str(), 0);
            }
            AVFormatContext* context = nullptr;
            int r = avformat_open_input(&context, in.path.c_str(), format, &raw);
            // Frees whatever entries the demuxer did not consume.
            av_dict_free(&raw);
            if (r < 0) {
                platform::log("%s: %s\n", in.path.c_str(), errorText(r).c_str());
                return false;
            }
            Input input;
            input.context.reset(context);
            if ((r = avformat_find_stream_info(context, nullptr)) < 0) {
                platform::log("%s: could not find codec parameters: %s\n", in.path.c_str(), errorText(r).c_str());
                return false;
            }
            m_inputs.push_back(std::move(input));
        }

        // Across the inputs in order, the first video stream that is not an attached picture and
        // the first audio stream are kept. Both may come from the same input, and every other
        // stream is ignored.
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            AVFormatContext* context = m_inputs[i].context.get();
            for (unsigned s = 0; s < context->nb_streams; ++s) {
                const AVStream* stream = context->streams[s];
                AVMediaType type = stream->codecpar->codec_type;
                if (type == AVMEDIA_TYPE_VIDEO && m_videoInput < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                    m_videoInput = int(i);
                    m_videoStream = int(s);
                } else if (type == AVMEDIA_TYPE_AUDIO && m_audioInput < 0) {
                    m_audioInput = int(i);
                    m_audioStream = int(s);
                }
            }
        }
        if (m_videoInput < 0 && m_audioInput < 0) {
            platform::log("Output file #0 does not contain any stream\n");
            return false;
        }
        // Audio is only ever copied, so any audio input requires "-acodec copy".
        if (m_audioInput >= 0 && !m_output.audioCopy) {
            platform::log("Audio can only be copied here (-acodec copy)\n");
            return false;
        }
        if (m_audioInput >= 0)
            readAudioTrimming();
        return true;
    }

    // A CAF file's packet table says how many frames of its first packets are the encoder's priming and how
    // many of its last packet are padding. Copied as they are, the priming would play before the sound and
    // make it late; so the copied packets start that much before zero, which the MP4 muxer turns into an
    // edit list that skips them, and the last packet ends where the sound does.
    void readAudioTrimming()
    {
        const Input& input = m_inputs[size_t(m_audioInput)];
        const AVStream* stream = audioInputStream();
        // Trimming applies only to a CAF input with a known sample rate; any other input leaves
        // the priming and remainder at 0.
        if (std::string(input.context->iformat->name) != "caf" || stream->codecpar->sample_rate <= 0)
            return;
        std::optional<CafPacketTable> table = readCafPacketTable(m_options.inputs[size_t(m_audioInput)].path);
        if (!table)
            return;
        const AVRational frames {1, stream->codecpar->sample_rate};
        // The frame counts are rescaled from 1/sample_rate to the stream's time base, with
        // rounding. For example, 2112 priming frames at 44100 Hz in a 1/1000 time base become 48.
        m_audioPriming = av_rescale_q(table->primingFrames, frames, stream->time_base);
        m_audioRemainder = av_rescale_q(table->remainderFrames, frames, stream->time_base);
        // Without a table this stays -1, which the packet counter in copyAudio never reaches, so
        // no duration is shortened.
        m_audioPackets = table->packets;
    }

    // Valid only once openInputs has set the matching index to 0 or more.
    AVStream* videoInputStream() const { return m_inputs[size_t(m_videoInput)].context->streams[m_videoStream]; }
    AVStream* audioInputStream() const { return m_inputs[size_t(m_audioInput)].context->streams[m_audioStream]; }

    bool openVideoDecoder()
    {
        if (m_videoInput < 0)
            return true;
        const AVCodecParameters* parameters = videoInputStream()->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec) {
            platform::log("Decoder not found for the video of %s\n", m_options.inputs[size_t(m_videoInput)].path.c_str());
            return false;
        }
        m_decoder.reset(avcodec_alloc_context3(codec));
        if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), parameters) < 0)
            return false;
        m_decoder->thread_count = 1;
        // Gives the decoder the stream's time base, so that the frames' timestamps are in that
        // base.
        m_decoder->pkt_timebase = videoInputStream()->time_base;
        if (int r = avcodec_open2(m_decoder.get(), codec, nullptr); r < 0) {
            platform::log("Error while opening the video decoder: %s\n", errorText(r).c_str());
            return false;
        }
        m_decoded.reset(av_frame_alloc());
        return m_decoded != nullptr;
    }

    // The rate is taken from the output's "-r" first, then the input's average rate, then its real
    // base rate, and 25 fps as the last resort; a value with a zero or negative part is skipped.
    AVRational outputFrameRate() const
    {
        if (m_output.frameRate)
            return {m_output.frameRate->first, m_output.frameRate->second};
        const AVStream* stream = videoInputStream();
        if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
            return stream->avg_frame_rate;
        if (stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0)
            return stream->r_frame_rate;
        return {25, 1};
    }

    bool openOutput()
    {
        const std::string& path = m_output.path;
        if (!isFileProtocol(path)) {
            platform::log("%s: only local files can be written\n", path.c_str());
            return false;
        }
        struct stat existing {};
        // Only checks whether the path exists; "-y" skips the check, and the file is then replaced
        // when it is opened for writing.
        if (!m_options.overwrite && ::stat(path.c_str(), &existing) == 0) {
            platform::log("File '%s' already exists. Exiting.\n", path.c_str());
            return false;
        }
        // A null format name makes libavformat choose the muxer from the file name.
        const char* formatName = m_output.format.empty() ? nullptr : m_output.format.c_str();
        if (avformat_alloc_output_context2(&m_outputContext, nullptr, formatName, path.c_str()) < 0 || !m_outputContext) {
            platform::log("Unable to find a suitable output format for '%s'\n", path.c_str());
            return false;
        }

        // The video stream is created before the audio stream, so when there is video it is output
        // stream 0.
        if (m_videoInput >= 0 && !openVideoEncoder())
            return false;
        if (m_audioInput >= 0) {
            m_audioOut = avformat_new_stream(m_outputContext, nullptr);
            if (!m_audioOut || avcodec_parameters_copy(m_audioOut->codecpar, audioInputStream()->codecpar) < 0)
                return false;
            // A zero tag lets the muxer choose a tag that is valid in its own container.
            m_audioOut->codecpar->codec_tag = 0;
            m_audioOut->time_base = audioInputStream()->time_base;
        }

        AVDictionary* raw = nullptr;
        av_dict_set(&raw, "protocol_whitelist", "file", 0);
        // Opening the file creates it. m_outputCreated is set only afterwards, so a failure before
        // this point leaves an existing file alone.
        int r = avio_open2(&m_outputContext->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, &raw);
        av_dict_free(&raw);
        if (r < 0) {
            platform::log("Could not open '%s': %s\n", path.c_str(), errorText(r).c_str());
            return false;
        }
        m_outputCreated = true;
        return true;
    }

    bool openVideoEncoder()
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!codec) {
            platform::log("Encoder mpeg4 not found\n");
            return false;
        }
        m_encoder.reset(avcodec_alloc_context3(codec));
        if (!m_encoder)
            return false;
        AVRational rate = outputFrameRate();
        // Without "-s", the size is the decoder's size from the stream's parameters.
        m_encoder->width = m_output.width > 0 ? m_output.width : m_decoder->width;
        m_encoder->height = m_output.height > 0 ? m_output.height : m_decoder->height;
        if (m_encoder->width <= 0 || m_encoder->height <= 0) {
            platform::log("Unknown size of the video input\n");
            return false;
        }
        m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick per frame, so pts counts frames; for example, 30000/1001 fps gives a time base
        // of 1001/30000.
        m_encoder->time_base = av_inv_q(rate);
        m_encoder->framerate = rate;
        m_encoder->bit_rate = m_output.videoBitRate;
        m_encoder->gop_size = kGopSize;
        // With no B-frames, packets come out in presentation order.
        m_encoder->max_b_frames = 0;
        m_encoder->thread_count = 1;
        if (m_outputContext->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int r = avcodec_open2(m_encoder.get(), codec, nullptr); r < 0) {
            platform::log("Error while opening the mpeg4 encoder: %s\n", errorText(r).c_str());
            return false;
        }
        // The stream is created after the encoder is opened, so the copied parameters include the
        // encoder's extradata.
        m_videoOut = avformat_new_stream(m_outputContext, nullptr);
        if (!m_videoOut || avcodec_parameters_from_context(m_videoOut->codecpar, m_encoder.get()) < 0)
            return false;
        m_videoOut->codecpar->codec_tag = 0;
        // avformat_write_header may still change this, which is why encode rescales every packet.
        m_videoOut->time_base = m_encoder->time_base;
        m_videoOut->avg_frame_rate = rate;

        // A single destination frame is allocated here and reused for every scaled image.
        m_scaled.reset(av_frame_alloc());
        if (!m_scaled)
            return false;
        m_scaled->format = m_encoder->pix_fmt;
        m_scaled->width = m_encoder->width;
        m_scaled->height = m_encoder->height;
        return av_frame_get_buffer(m_scaled.get(), 0) >= 0;
    }

    bool writeHeader()
    {
        // This one packet is used both for reading and for encoding, so a packet that was read
        // must be sent to the decoder before encode receives into it.
        m_packet.reset(av_packet_alloc());
        if (!m_packet)
            return false;
        if (int r = avformat_write_header(m_outputContext, nullptr); r < 0) {
            platform::log("Could not write header for %s: %s\n", m_output.path.c_str(), errorText(r).c_str());
            return false;
        }
        return true;
    }

    bool stopRequested() const { return m_stop && m_stop->load(); }

    // Reads the inputs in step (always the one furthest behind), encodes the video and copies the audio.
    int copyAndEncode()
    {
        // Stops are polled once per packet, so a stop takes effect between packets.
        for (;;) {
            if (stopRequested()) {
                platform::log("Conversion stopped\n");
                return FfmpegStatus::kStopped;
            }
            Input* next = nullptr;
            // The strict comparison gives a tie to the earlier input.
            for (Input& input : m_inputs)
                if (!input.ended && (!next || input.time < next->time))
                    next = &input;
            if (!next)
                break;
            int r = av_read_frame(next->context.get(), m_packet.get());
            // The loop ends once every input has reached its end.
            if (r == AVERROR_EOF) {
                next->ended = true;
                continue;
            }
            if (r < 0) {
                platform::log("%s: read error: %s\n", next->context->url, errorText(r).c_str());
                return FfmpegStatus::kFailed;
            }
            int inputIndex = int(next - m_inputs.data());
            const AVStream* stream = next->context->streams[m_packet->stream_index];
            // dts is preferred because it rises in decode order. A packet without any stamp leaves
            // the input's time as it was.
            int64_t stamp = m_packet->dts != AV_NOPTS_VALUE ? m_packet->dts : m_packet->pts;
            if (stamp != AV_NOPTS_VALUE)
                next->time = double(stamp) * av_q2d(stream->time_base);

            bool ok = true;
            // Packets of unselected streams are dropped.
            if (inputIndex == m_videoInput && m_packet->stream_index == m_videoStream)
                ok = decodeVideo(m_packet.get());
            else if (inputIndex == m_audioInput && m_packet->stream_index == m_audioStream)
                ok = copyAudio(m_packet.get());
            av_packet_unref(m_packet.get());
            if (!ok)
                return FfmpegStatus::kFailed;
        }
        // Passing null drains the decoder and then the encoder; without video there is neither.
        if (m_decoder && (!decodeVideo(nullptr) || !encode(nullptr)))
            return FfmpegStatus::kFailed;
        return FfmpegStatus::kFinished;
    }

    bool copyAudio(AVPacket* packet)
    {
        // For example, with 2112 ticks of priming, a first packet at 0 is moved to -2112, and the
        // muxer's edit list skips that stretch.
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= m_audioPriming;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= m_audioPriming;
        // Only the packet whose count equals the table's packet count is shortened, and only when
        // its duration is larger than the padding, so it stays positive.
        if (++m_audioPacketsCopied == m_audioPackets && packet->duration > m_audioRemainder)
            packet->duration -= m_audioRemainder;
        // The output stream's time base may have been changed by the header write.
        av_packet_rescale_ts(packet, audioInputStream()->time_base, m_audioOut->time_base);
        packet->stream_index = m_audioOut->index;
        // A byte position in the input means nothing in the output.
        packet->pos = -1;
        if (int r = av_interleaved_write_frame(m_outputContext, packet); r < 0) {
            platform::log("Error writing audio to %s: %s\n", m_output.path.c_str(), errorText(r).c_str());
            return false;
        }
        return true;
    }

    bool decodeVideo(const AVPacket* packet)
    {
        // A damaged image fails the conversion: a video with a frame missing is not the recording.
        int r = avcodec_send_packet(m_decoder.get(), packet);
        // AVERROR_EOF is tolerated for a decoder that has already been flushed.
        if (r < 0 && r != AVERROR_EOF) {
            platform::log("Error while decoding a video frame: %s\n", errorText(r).c_str());
            return false;
        }
        for (;;) {
            r = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
            // EAGAIN means more input is needed; AVERROR_EOF means the flushed decoder is empty.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                platform::log("Error while decoding a video frame: %s\n", errorText(r).c_str());
                return false;
            }
            bool ok = encodeDecodedFrame();
            av_frame_unref(m_decoded.get());
            if (!ok)
                return false;
        }
    }

    // Constant frame rate: a frame that comes early is dropped, one that comes late is repeated.
    bool encodeDecodedFrame()
    {
        const AVStream* stream = videoInputStream();
        int64_t stamp = m_decoded->best_effort_timestamp;
        double seconds;
        if (stamp != AV_NOPTS_VALUE) {
            // The first stamp becomes time zero, so the output starts at pts 0 whatever the
            // input's start time.
            if (m_firstVideoStamp == AV_NOPTS_VALUE)
                m_firstVideoStamp = stamp;
            seconds = double(stamp - m_firstVideoStamp) * av_q2d(stream->time_base);
        } else {
            // A frame without a stamp is placed by its index at the output rate: frame 50 at 25
            // fps sits at 2 s.
            seconds = double(m_decodedFrames) / av_q2d(outputFrameRate());
        }
        ++m_decodedFrames;
        // The gap, in output frames, between this frame's time and the next pts. For example, at
        // 25 fps a frame at 0.2 s is tick 5; with m_nextPts at 3 the delta is 2, so two copies are
        // written with pts 3 and 4. A delta from -1.1 to 1.1 gives one copy, and one below -1.1
        // drops the frame.
        double delta = seconds / av_q2d(m_encoder->time_base) - double(m_nextPts);
        int copies = 1;
        if (delta < -1.1)
            copies = 0;
        else if (delta > 1.1)
            copies = int(std::lrint(delta));
        if (copies == 0)
            return true;
        // The frame is scaled once, and every copy reuses the result.
        if (!scale())
            return false;
        for (int i = 0; i < copies; ++i) {
            m_scaled->pts = m_nextPts++;
            if (!encode(m_scaled.get()))
                return false;
        }
        return true;
    }

    bool scale()
    {
        bool fullRange = m_decoded->color_range == AVCOL_RANGE_JPEG;
        AVPixelFormat source = plainFormat(AVPixelFormat(m_decoded->format), fullRange);
        // The scaler is rebuilt only when the source size, format or range differs from the
        // previous frame's.
        if (!m_scaler || m_decoded->width != m_sourceWidth || m_decoded->height != m_sourceHeight
            || source != m_sourceFormat || fullRange != m_sourceFullRange) {
            m_scaler.reset(sws_getContext(m_decoded->width, m_decoded->height, source, m_encoder->width,
                m_encoder->height, m_encoder->pix_fmt, kBicubic, nullptr, nullptr, nullptr));
            if (!m_scaler) {
                platform::log("Cannot scale %dx%d to %dx%d\n", m_decoded->width, m_decoded->height, m_encoder->width,
                    m_encoder->height);
                return false;
            }
            const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
            // Sets the source range from fullRange and the destination to limited range, with
            // brightness 0 and contrast and saturation 1.0 in 16.16 fixed point.
            sws_setColorspaceDetails(m_scaler.get(), coefficients, fullRange ? 1 : 0, coefficients, 0, 0, 1 << 16, 1 << 16);
            m_sourceWidth = m_decoded->width;
            m_sourceHeight = m_decoded->height;
            m_sourceFormat = source;
            m_sourceFullRange = fullRange;
        }
        // The encoder may still hold a reference to the previous buffers; in that case this gives
        // the frame fresh ones before it is written.
        if (av_frame_make_writable(m_scaled.get()) < 0)
            return false;
        // sws_scale answers the height of the slice written, so anything above 0 counts as
        // success.
        return sws_scale(m_scaler.get(), m_decoded->data, m_decoded->linesize, 0, m_decoded->height, m_scaled->data,
                   m_scaled->linesize)
            > 0;
    }

    bool encode(const AVFrame* frame)
    {
        int r = avcodec_send_frame(m_encoder.get(), frame);
        // AVERROR_EOF is accepted only when flushing, for an encoder that has already been
        // flushed.
        if (r < 0 && !(frame == nullptr && r == AVERROR_EOF)) {
            platform::log("Video encoding failed: %s\n", errorText(r).c_str());
            return false;
        }
        // Only real frames are counted, repeats included; the flush call adds none.
        if (frame) {
            ++m_framesEncoded;
            m_report.update(m_framesEncoded, false);
        }
        for (;;) {
            r = avcodec_receive_packet(m_encoder.get(), m_packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                platform::log("Video encoding failed: %s\n", errorText(r).c_str());
                return false;
            }
            // Converts the encoder's frame ticks into the output stream's time base.
            av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_videoOut->time_base);
            m_packet->stream_index = m_videoOut->index;
            r = av_interleaved_write_frame(m_outputContext, m_packet.get());
            if (r < 0) {
                platform::log("Error writing video to %s: %s\n", m_output.path.c_str(), errorText(r).c_str());
                return false;
            }
        }
    }

    // Held by reference: the options must outlive the Transcoder, as the local in main_ffmpeg
    // does.
    const FfmpegOptions& m_options;
    const FfmpegOutputOptions& m_output;
    ProgressReport m_report;
    const std::atomic<bool>* m_stop;

    std::vector<Input> m_inputs;
    // -1 means no stream of that kind was chosen.
    int m_videoInput = -1;
    int m_videoStream = -1;
    int m_audioInput = -1;
    int m_audioStream = -1;

    AVCodecContextPtr m_decoder;
    AVCodecContextPtr m_encoder;
    AVFramePtr m_decoded;
    AVFramePtr m_scaled;
    AVPacketPtr m_packet;
    std::unique_ptr<SwsContext, ScalerDeleter> m_scaler;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    AVPixelFormat m_sourceFormat = AV_PIX_FMT_NONE;
    bool m_sourceFullRange = false;

    AVFormatContext* m_outputContext = nullptr;
    AVStream* m_videoOut = nullptr;
    AVStream* m_audioOut = nullptr;
    // From the audio input's packet table, in its time base: the priming to skip, the padding of its last
    // packet, and the packet count.
    int64_t m_audioPriming = 0;
    int64_t m_audioRemainder = 0;
    int64_t m_audioPackets = -1;
    int64_t m_audioPacketsCopied = 0;
    bool m_outputCreated = false;
    bool m_finished = false;

    int64_t m_firstVideoStamp = AV_NOPTS_VALUE;
    int64_t m_decodedFrames = 0;
    // The next output pts in encoder ticks, which is also the number of frames sent to the encoder
    // so far.
    int64_t m_nextPts = 0;
    int32_t m_framesEncoded = 0;
};

} // namespace

int main_ffmpeg(int argc, const char* const argv[], const EncodingProgressCallback& progress,
    const std::atomic<bool>* stop)
{
    // The encoder's libraries are shared by the whole process; one conversion at a time keeps its files apart.
    static std::mutex oneConversion;
    // The lock is held through parsing and conversion, so a second caller waits until the first
    // call has returned.
    std::lock_guard lock(oneConversion);

    FfmpegOptions options;
    // A refused line returns parse_options' status, which is 1, before any file is touched.
    if (int status = parse_options(argc, argv, options); status != 0)
        return status;
    if (options.printedOnly)
        return FfmpegStatus::kFinished;
    // The Transcoder is destroyed on return, after run, which is when an unfinished output is
    // deleted.
    Transcoder transcoder(options, progress, stop);
    return transcoder.run();
}

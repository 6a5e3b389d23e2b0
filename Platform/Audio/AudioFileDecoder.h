#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Reads the first audio stream of any file FFmpeg can read (WAV of any rate and layout, FLAC, MP3, Ogg...)
// as the devices' format: 11025 Hz, mono, 16-bit. It decodes as it is read, so a long file never sits in
// memory. Only regular files are opened, and only as files (no URLs, no pipes).
class AudioFileDecoder {
public:
    // Null when the file cannot be read; `error` then says why, in words.
    static std::unique_ptr<AudioFileDecoder> open(const std::string& path, std::string& error);
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    // Up to `count` samples into `out`; fewer only at the end of the file (a damaged rest of the file
    // counts as its end, with a log line).
    size_t read(int16_t* out, size_t count);

private:
    struct State;
    explicit AudioFileDecoder(std::unique_ptr<State> state);
    // Converts the next packet's worth of audio into the pending samples; false at the end.
    bool decodeMore();

    std::unique_ptr<State> m_state;
};

} // namespace platform

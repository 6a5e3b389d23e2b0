#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class WavReader;
class WavWriter;

// A sound file in the device format (a WAV file of 11025 Hz, mono, 16-bit signed PCM), opened for
// reading or created for writing. One packet is one sample. Files in any other format are refused
// with AudioError::kUnsupportedFormat, so their bytes are never taken for samples.
class AudioFile {
public:
    // kFileNotFound, kInvalidFile (not a WAV file, or a broken one) or kUnsupportedFormat.
    static OSStatus openForReading(const std::string& path, std::unique_ptr<AudioFile>& outFile);
    // Creates (or truncates) a WAV file; only the device format is accepted.
    static OSStatus create(const std::string& path, const AudioStreamDescription& format,
        std::unique_ptr<AudioFile>& outFile);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    OSStatus getDataFormat(AudioStreamDescription& outFormat) const;
    OSStatus getPacketCount(uint64_t& outCount) const;
    OSStatus getMaximumPacketSize(uint32_t& outSize) const;

    // Reads up to `ioNumPackets` packets at `startPacket` into `outBuffer`, which holds `ioNumBytes`
    // bytes; answers the packets and bytes read (0 and status 0 at the end of the file).
    OSStatus readPackets(int64_t startPacket, uint32_t& ioNumPackets, void* outBuffer, uint32_t& ioNumBytes);
    // Writes packets at `startPacket` (a file created for writing only).
    OSStatus writePackets(int64_t startPacket, uint32_t numPackets, const void* data);
    // Completes and closes the file; later calls answer kParam.
    OSStatus close();

private:
    AudioFile() = default;
    std::unique_ptr<WavReader> m_reader;
    std::unique_ptr<WavWriter> m_writer;
    AudioStreamDescription m_format;
};

} // namespace platform

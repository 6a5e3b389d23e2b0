#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// Reads the samples of a RIFF/WAVE file of integer PCM. The header is checked against the file's real
// size, so a truncated or foreign file never reads past its data.
class WavReader {
public:
    // kFileNotFound when the file cannot be opened, kInvalidFile when it is not a readable WAVE file,
    // kUnsupportedFormat when its samples are not integer PCM.
    static OSStatus open(const std::string& path, std::unique_ptr<WavReader>& outReader);
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const AudioStreamDescription& format() const { return m_format; }
    // One packet is one frame (all channels of one sample time).
    uint64_t packetCount() const { return m_packetCount; }
    uint32_t maximumPacketSize() const { return m_format.bytesPerPacket; }

    // Reads up to `ioNumPackets` packets from `startPacket` into `outBuffer`, which holds `ioNumBytes`
    // bytes; answers the packets and bytes read. At or past the end: 0 packets and status 0.
    OSStatus readPackets(int64_t startPacket, uint32_t& ioNumPackets, void* outBuffer, uint32_t& ioNumBytes);

private:
    WavReader() = default;
    std::FILE* m_file = nullptr;
    AudioStreamDescription m_format;
    uint64_t m_dataOffset = 0;
    uint64_t m_packetCount = 0;
};

} // namespace platform

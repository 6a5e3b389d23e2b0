#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// Writes a RIFF/WAVE file of 16-bit integer PCM. The header is brought up to date every second of
// sound written, so a file cut short by a crash still reads; finish() completes it.
class WavWriter {
public:
    // kUnsupportedFormat for anything but packed 16-bit signed integer PCM; kFilePermission when the
    // file cannot be created.
    static OSStatus create(const std::string& path, const AudioStreamDescription& format,
        std::unique_ptr<WavWriter>& outWriter);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends whole packets; a trailing partial packet is ignored.
    OSStatus append(const void* data, size_t bytes);
    // Writes `numPackets` packets at `startPacket` (which may be past the end: the gap is silence).
    OSStatus writePackets(int64_t startPacket, uint32_t numPackets, const void* data);
    uint64_t packetCount() const { return m_packetCount; }
    const AudioStreamDescription& format() const { return m_format; }
    // Completes the header and closes the file; kIO when any write failed. Later writes answer kParam.
    OSStatus finish();

private:
    WavWriter() = default;
    OSStatus writeHeader();
    // Notes (and logs once) that the file lacks something written to it.
    OSStatus writeFailed();

    std::FILE* m_file = nullptr;
    AudioStreamDescription m_format;
    uint64_t m_packetCount = 0;
    uint64_t m_packetsSinceHeader = 0;
    bool m_failed = false;
};

} // namespace platform

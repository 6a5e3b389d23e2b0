#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Writes a Core Audio Format file of compressed packets with a constant number of frames per packet and
// variable packet sizes: the "caff" header, "desc", "kuki" (the codec's magic cookie), "data", and the
// packet table "pakt" after the data, whose size is then known. Packets stream straight to the file; only
// their sizes stay in memory. Numbers in the file are big-endian.
class CafWriter {
public:
    // Creates (or truncates) the file and writes everything up to the start of the packets. Null when the
    // file cannot be created or written.
    static std::unique_ptr<CafWriter> create(const std::string& path, const platform::AudioStreamDescription& format,
        const std::vector<uint8_t>& magicCookie);
    // Closes the file; an unfinished file is incomplete and the caller removes it.
    ~CafWriter();
    CafWriter(const CafWriter&) = delete;
    CafWriter& operator=(const CafWriter&) = delete;

    bool writePacket(const uint8_t* data, size_t size);
    // Completes the data chunk and writes the packet table: `validFrames` real frames, after
    // `primingFrames` of encoder delay, followed by `remainderFrames` of padding in the last packet.
    bool finish(int64_t validFrames, int32_t primingFrames, int32_t remainderFrames);

    int64_t packetCount() const { return int64_t(m_packetSizes.size()); }

private:
    CafWriter() = default;
    bool put(const void* bytes, size_t size);
    bool put32(uint32_t value);
    bool put64(uint64_t value);

    std::FILE* m_file = nullptr;
    long m_dataSizePosition = 0;
    uint64_t m_dataBytes = 0;
    std::vector<uint32_t> m_packetSizes;
    bool m_failed = false;
};

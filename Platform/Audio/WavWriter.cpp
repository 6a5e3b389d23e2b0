#include "Platform/Audio/WavWriter.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"

#include <bit>
#include <cstring>
#include <vector>

namespace platform {

static_assert(std::endian::native == std::endian::little, "WAV samples are written as they lie in memory");

namespace {
constexpr uint64_t kHeaderSize = 44;
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
} // namespace

OSStatus WavWriter::create(const std::string& path, const AudioStreamDescription& format,
    std::unique_ptr<WavWriter>& outWriter)
{
    outWriter.reset();
    if (format != AudioStreamDescription::signedIntegerPCM(format.sampleRate, format.channelsPerFrame, 16)
        || format.channelsPerFrame == 0 || format.sampleRate < 1 || format.sampleRate > 4294967295.0)
        return AudioError::kUnsupportedFormat;
    std::unique_ptr<WavWriter> writer(new WavWriter);
    writer->m_format = format;
    writer->m_file = path.empty() ? nullptr : Files::openStream(path, Files::StreamMode::Replace);
    if (!writer->m_file)
        return AudioError::kFilePermission;
    if (OSStatus status = writer->writeHeader(); status != AudioError::kNone)
        return status;
    outWriter = std::move(writer);
    return AudioError::kNone;
}

WavWriter::~WavWriter() { finish(); }

OSStatus WavWriter::writeHeader()
{
    uint64_t dataBytes = m_packetCount * m_format.bytesPerPacket;
    uint8_t h[kHeaderSize];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, uint32_t(36 + dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, uint16_t(m_format.channelsPerFrame));
    put32(h + 24, uint32_t(m_format.sampleRate));
    put32(h + 28, uint32_t(m_format.sampleRate) * m_format.bytesPerFrame);
    put16(h + 32, uint16_t(m_format.bytesPerFrame));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, uint32_t(dataBytes));
    if (std::fseek(m_file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, m_file) != sizeof h
        || std::fflush(m_file) != 0)
        return writeFailed();
    m_packetsSinceHeader = 0;
    return AudioError::kNone;
}

OSStatus WavWriter::append(const void* data, size_t bytes)
{
    return writePackets(int64_t(m_packetCount), uint32_t(bytes / m_format.bytesPerPacket), data);
}

OSStatus WavWriter::writePackets(int64_t startPacket, uint32_t numPackets, const void* data)
{
    if (!m_file || startPacket < 0 || (numPackets > 0 && !data))
        return AudioError::kParam;
    const uint64_t packetSize = m_format.bytesPerPacket;
    uint64_t end = uint64_t(startPacket) + numPackets;
    if (end * packetSize > kMaxDataBytes)
        return AudioError::kParam;
    if (uint64_t(startPacket) > m_packetCount) {
        // Fill the gap with silence so the data stays contiguous.
        std::vector<uint8_t> zeros(size_t((uint64_t(startPacket) - m_packetCount) * packetSize), 0);
        if (std::fseek(m_file, long(kHeaderSize + m_packetCount * packetSize), SEEK_SET) != 0
            || std::fwrite(zeros.data(), 1, zeros.size(), m_file) != zeros.size())
            return writeFailed();
        m_packetCount = uint64_t(startPacket);
    }
    size_t bytes = size_t(numPackets * packetSize);
    if (std::fseek(m_file, long(kHeaderSize + uint64_t(startPacket) * packetSize), SEEK_SET) != 0
        || std::fwrite(data, 1, bytes, m_file) != bytes)
        return writeFailed();
    if (end > m_packetCount) {
        m_packetsSinceHeader += end - m_packetCount;
        m_packetCount = end;
    }
    if (m_packetsSinceHeader >= uint64_t(m_format.sampleRate))
        return writeHeader();
    return AudioError::kNone;
}

OSStatus WavWriter::writeFailed()
{
    if (!m_failed)
        platform::log("WavWriter: write failed");
    m_failed = true;
    return AudioError::kIO;
}

OSStatus WavWriter::finish()
{
    if (!m_file)
        return AudioError::kParam;
    OSStatus status = writeHeader();
    if (std::fclose(m_file) != 0 && status == AudioError::kNone)
        status = AudioError::kIO;
    // A file that lacks what a failed write was to hold is not finished, however well it closed.
    if (m_failed && status == AudioError::kNone)
        status = AudioError::kIO;
    m_file = nullptr;
    return status;
}

} // namespace platform

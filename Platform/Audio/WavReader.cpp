#include "Platform/Audio/WavReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

static_assert(std::endian::native == std::endian::little, "WAV samples are read as they lie in the file");

namespace {
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

constexpr uint16_t kTagPCM = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
} // namespace

WavReader::~WavReader()
{
    if (m_file)
        std::fclose(m_file);
}

OSStatus WavReader::open(const std::string& path, std::unique_ptr<WavReader>& outReader)
{
    outReader.reset();
    if (path.empty())
        return AudioError::kFileNotFound;
    std::unique_ptr<WavReader> reader(new WavReader);
    // "e": close-on-exec, so that a program the app starts inherits none of its files.
    reader->m_file = std::fopen(path.c_str(), "rbe");
    if (!reader->m_file)
        return AudioError::kFileNotFound;
    std::FILE* f = reader->m_file;
    if (std::fseek(f, 0, SEEK_END) != 0)
        return AudioError::kInvalidFile;
    long end = std::ftell(f);
    if (end < 12 || std::fseek(f, 0, SEEK_SET) != 0)
        return AudioError::kInvalidFile;
    const uint64_t fileSize = uint64_t(end);

    uint8_t riff[12];
    if (std::fread(riff, 1, 12, f) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return AudioError::kInvalidFile;

    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t pos = 12;
    while (pos + 8 <= fileSize) {
        uint8_t header[8];
        if (std::fseek(f, long(pos), SEEK_SET) != 0 || std::fread(header, 1, 8, f) != 8)
            return AudioError::kInvalidFile;
        uint64_t size = le32(header + 4);
        uint64_t body = pos + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > fileSize)
                return AudioError::kInvalidFile;
            uint8_t fmt[40] = {};
            size_t want = size_t(std::min<uint64_t>(size, sizeof fmt));
            if (std::fread(fmt, 1, want, f) != want)
                return AudioError::kInvalidFile;
            tag = le16(fmt);
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            blockAlign = le16(fmt + 12);
            bits = le16(fmt + 14);
            if (tag == kTagExtensible && want >= 26) // the sub-format's first two bytes are the real tag
                tag = le16(fmt + 24);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                return AudioError::kInvalidFile;
            if (tag != kTagPCM || channels == 0 || rate == 0 || bits == 0 || bits > 32 || bits % 8 != 0
                || blockAlign != channels * (bits / 8))
                return AudioError::kUnsupportedFormat;
            // A header may claim more data than the file holds (a recording cut short): trust the file.
            uint64_t available = fileSize - std::min(fileSize, body);
            uint64_t dataSize = std::min(size, available);
            reader->m_format = AudioStreamDescription::signedIntegerPCM(rate, channels, bits);
            if (bits == 8) // 8-bit WAV samples are unsigned
                reader->m_format.formatFlags = AudioStreamDescription::kFlagPacked;
            reader->m_dataOffset = body;
            reader->m_packetCount = dataSize / blockAlign;
            outReader = std::move(reader);
            return AudioError::kNone;
        }
        pos = body + size + (size & 1); // chunks are padded to even sizes
    }
    return AudioError::kInvalidFile;
}

OSStatus WavReader::readPackets(int64_t startPacket, uint32_t& ioNumPackets, void* outBuffer, uint32_t& ioNumBytes)
{
    const uint32_t packetSize = m_format.bytesPerPacket;
    if (startPacket < 0 || (!outBuffer && ioNumPackets > 0)) {
        ioNumPackets = 0;
        ioNumBytes = 0;
        return AudioError::kParam;
    }
    uint64_t start = uint64_t(startPacket);
    uint64_t remaining = start < m_packetCount ? m_packetCount - start : 0;
    uint64_t n = std::min<uint64_t>({ioNumPackets, ioNumBytes / packetSize, remaining});
    ioNumPackets = 0;
    ioNumBytes = 0;
    if (n == 0)
        return AudioError::kNone;
    if (std::fseek(m_file, long(m_dataOffset + start * packetSize), SEEK_SET) != 0)
        return AudioError::kIO;
    size_t bytes = std::fread(outBuffer, 1, size_t(n * packetSize), m_file);
    ioNumPackets = uint32_t(bytes / packetSize);
    ioNumBytes = ioNumPackets * packetSize;
    return bytes == n * packetSize ? AudioError::kNone : AudioError::kIO;
}

} // namespace platform

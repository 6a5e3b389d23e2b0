#include "Classes/ConvertAudio/CafWriter.h"

#include "Platform/Foundation/Files.h"

#include <bit>
#include <cstring>

std::unique_ptr<CafWriter> CafWriter::create(const std::string& path, const platform::AudioStreamDescription& format,
    const std::vector<uint8_t>& magicCookie)
{
    std::unique_ptr<CafWriter> writer(new CafWriter);
    writer->m_file = platform::Files::openStream(path, platform::Files::StreamMode::Replace);
    if (!writer->m_file)
        return nullptr;

    bool ok = writer->put("caff", 4);
    const uint8_t versionAndFlags[4] = {0, 1, 0, 0};
    ok = ok && writer->put(versionAndFlags, 4);

    ok = ok && writer->put("desc", 4) && writer->put64(32);
    ok = ok && writer->put64(std::bit_cast<uint64_t>(format.sampleRate));
    for (uint32_t value : {format.formatID, format.formatFlags, format.bytesPerPacket, format.framesPerPacket,
             format.channelsPerFrame, format.bitsPerChannel})
        ok = ok && writer->put32(value);

    if (!magicCookie.empty())
        ok = ok && writer->put("kuki", 4) && writer->put64(magicCookie.size())
            && writer->put(magicCookie.data(), magicCookie.size());

    ok = ok && writer->put("data", 4);
    writer->m_dataSizePosition = std::ftell(writer->m_file);
    // The size is filled in at the end; the edit count is 0.
    ok = ok && writer->m_dataSizePosition >= 0 && writer->put64(0) && writer->put32(0);
    if (!ok)
        return nullptr;
    return writer;
}

CafWriter::~CafWriter()
{
    if (m_file)
        std::fclose(m_file);
}

bool CafWriter::put(const void* bytes, size_t size)
{
    if (m_failed || !m_file || (size && std::fwrite(bytes, 1, size, m_file) != size))
        m_failed = true;
    return !m_failed;
}

bool CafWriter::put32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return put(bytes, 4);
}

bool CafWriter::put64(uint64_t value) { return put32(uint32_t(value >> 32)) && put32(uint32_t(value)); }

bool CafWriter::writePacket(const uint8_t* data, size_t size)
{
    if (!data || size == 0 || size > 0x0FFFFFFF)
        return false;
    if (!put(data, size))
        return false;
    m_packetSizes.push_back(uint32_t(size));
    m_dataBytes += size;
    return true;
}

bool CafWriter::finish(int64_t validFrames, int32_t primingFrames, int32_t remainderFrames)
{
    if (m_failed || !m_file)
        return false;
    long end = std::ftell(m_file);
    // The data chunk's size counts its edit count too.
    bool ok = end >= 0 && std::fseek(m_file, m_dataSizePosition, SEEK_SET) == 0 && put64(m_dataBytes + 4)
        && std::fseek(m_file, end, SEEK_SET) == 0;

    // Packet sizes as variable-length integers: 7 bits a byte, most significant first.
    std::vector<uint8_t> table;
    table.reserve(m_packetSizes.size() * 2);
    for (uint32_t size : m_packetSizes) {
        uint8_t groups[5];
        int count = 0;
        do {
            groups[count++] = uint8_t(size & 0x7F);
            size >>= 7;
        } while (size != 0);
        while (count-- > 0)
            table.push_back(uint8_t(groups[count] | (count > 0 ? 0x80 : 0)));
    }
    ok = ok && put("pakt", 4) && put64(24 + table.size()) && put64(m_packetSizes.size()) && put64(uint64_t(validFrames))
        && put32(uint32_t(primingFrames)) && put32(uint32_t(remainderFrames)) && put(table.data(), table.size());

    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0)
        ok = false;
    m_failed = !ok;
    return ok;
}

#pragma once

// Reads an AVI file's bytes and walks the chunks of its "movi" list (which starts at offset 4096).

#include "Platform/Foundation/Files.h"

#include <cstdint>
#include <string>
#include <vector>

struct AviBytes {
    std::vector<uint8_t> bytes;

    explicit AviBytes(const std::string& path)
        : bytes(platform::Files::read(path).value_or(std::vector<uint8_t>()))
    {
    }

    uint32_t u32(size_t offset) const
    {
        if (offset + 4 > bytes.size())
            return 0xDEADBEEF;
        return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16
            | uint32_t(bytes[offset + 3]) << 24;
    }
    uint16_t u16(size_t offset) const { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); }
    std::string code(size_t offset) const
    {
        if (offset + 4 > bytes.size())
            return "<eof>";
        return std::string(reinterpret_cast<const char*>(bytes.data() + offset), 4);
    }
};

struct AviChunk {
    std::string code;
    uint32_t declaredSize = 0;
    // From the first byte of the "movi" code, as the index counts.
    size_t moviOffset = 0;
    // Of the data in the file.
    size_t dataOffset = 0;
};

// The chunks of the movi list in file order; empty when the list does not add up.
inline std::vector<AviChunk> aviChunks(const AviBytes& file)
{
    std::vector<AviChunk> chunks;
    if (file.code(4096) != "LIST" || file.code(4104) != "movi")
        return chunks;
    size_t end = 4104 + file.u32(4100);
    size_t offset = 4108;
    while (offset + 8 <= end) {
        AviChunk chunk{file.code(offset), file.u32(offset + 4), offset - 4104, offset + 8};
        chunks.push_back(chunk);
        offset += 8 + chunk.declaredSize;
    }
    if (offset != end)
        chunks.clear();
    return chunks;
}

#include "Classes/ffmpeg/CafPacketTable.h"

#include "Platform/Foundation/Log.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

uint64_t bigEndian(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

std::optional<CafPacketTable> readCafPacketTable(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file) {
        platform::log("%s: cannot be opened\n", path.c_str());
        return std::nullopt;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return std::nullopt;
    const long end = std::ftell(file.get());
    uint8_t header[8];
    if (end < 8 || std::fseek(file.get(), 0, SEEK_SET) != 0 || std::fread(header, 1, 8, file.get()) != 8
        || std::memcmp(header, "caff", 4) != 0 || bigEndian(header + 4, 2) != 1) {
        platform::log("%s: not a CAF file\n", path.c_str());
        return std::nullopt;
    }

    // Chunks follow one another to the end of the file: a type, a 64-bit size, the body.
    const uint64_t fileSize = uint64_t(end);
    uint64_t position = 8;
    while (position + 12 <= fileSize) {
        uint8_t chunk[12];
        if (std::fseek(file.get(), long(position), SEEK_SET) != 0 || std::fread(chunk, 1, 12, file.get()) != 12)
            break;
        const int64_t size = int64_t(bigEndian(chunk + 4, 8));
        const uint64_t body = position + 12;
        if (std::memcmp(chunk, "pakt", 4) == 0) {
            uint8_t table[24];
            // A smaller chunk would lend its last numbers from whatever follows it.
            if (size < 24 || std::fread(table, 1, 24, file.get()) != 24)
                break;
            CafPacketTable result;
            result.packets = int64_t(bigEndian(table, 8));
            result.validFrames = int64_t(bigEndian(table + 8, 8));
            result.primingFrames = int32_t(uint32_t(bigEndian(table + 16, 4)));
            result.remainderFrames = int32_t(uint32_t(bigEndian(table + 20, 4)));
            if (result.packets < 0 || result.validFrames < 0 || result.primingFrames < 0 || result.remainderFrames < 0)
                break;
            return result;
        }
        // A size of -1 (the data chunk of a file still being written) runs to the end: nothing follows it.
        // Any other size moves on, past the end of the file at most, which ends the walk.
        if (size < 0)
            break;
        position = body + uint64_t(size);
    }
    platform::log("%s: no usable packet table\n", path.c_str());
    return std::nullopt;
}

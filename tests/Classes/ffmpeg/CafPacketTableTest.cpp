// The packet table of a CAF file as the video front end reads it: found wherever it lies among the chunks,
// refused when the file is not a CAF file, a chunk claims more than the file holds, or the table's numbers
// cannot be true.
#include "Classes/ffmpeg/CafPacketTable.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

void bigEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
}

std::string chunk(const char* type, const std::string& body, int64_t size)
{
    std::string out = type;
    bigEndian(out, uint64_t(size), 8);
    return out + body;
}

std::string chunk(const char* type, const std::string& body) { return chunk(type, body, int64_t(body.size())); }

// The table, followed by one byte for the size of each of 3 packets.
std::string table(uint64_t packets, uint64_t valid, uint32_t priming, uint32_t remainder)
{
    std::string body;
    bigEndian(body, packets, 8);
    bigEndian(body, valid, 8);
    bigEndian(body, priming, 4);
    bigEndian(body, remainder, 4);
    return chunk("pakt", body + std::string(3, '\x10'));
}

const std::string kHeader = std::string("caff\0\1\0\0", 8);
const std::string kData = chunk("data", std::string(4 + 3 * 16, '\0'));

TEST(CafPacketTableTest, TheTableIsReadWhereverItLies)
{
    const std::string path = platform::Paths::documentsPath("table.caf");
    for (const std::string& file :
        {kHeader + kData + table(3, 2000, 1024, 48), kHeader + table(3, 2000, 1024, 48) + kData,
            kHeader + chunk("free", std::string(7, '\0')) + kData + table(3, 2000, 1024, 48)}) {
        ASSERT_TRUE(platform::Files::writeAtomically(path, file));
        std::optional<CafPacketTable> read = readCafPacketTable(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->packets, 3);
        EXPECT_EQ(read->validFrames, 2000);
        EXPECT_EQ(read->primingFrames, 1024);
        EXPECT_EQ(read->remainderFrames, 48);
    }
}

TEST(CafPacketTableTest, UnusableFilesHaveNoTable)
{
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"no table", kHeader + kData},
        {"not a CAF file", std::string("RIFF\0\1\0\0", 8) + kData + table(3, 2000, 1024, 48)},
        {"another version", std::string("caff\0\2\0\0", 8) + kData + table(3, 2000, 1024, 48)},
        {"a chunk longer than the file before the table",
            kHeader + chunk("free", "", 1 << 20) + table(3, 2000, 1024, 48)},
        {"a data chunk to the end of the file",
            kHeader + chunk("data", std::string(4, '\0'), -1) + table(3, 2000, 1024, 48)},
        // Read as a step back, it would lead to the same chunk again and again.
        {"a chunk of negative size", kHeader + chunk("free", "", -12) + table(3, 2000, 1024, 48)},
        {"a table cut short", kHeader + kData + table(3, 2000, 1024, 48).substr(0, 30)},
        {"a table too small for its numbers", kHeader + chunk("pakt", std::string(20, '\0')) + kData},
        {"a negative packet count", kHeader + kData + table(uint64_t(-3), 2000, 1024, 48)},
        {"a negative frame count", kHeader + kData + table(3, uint64_t(-2000), 1024, 48)},
        {"negative priming", kHeader + kData + table(3, 2000, 0x80000000u, 48)},
        {"negative padding", kHeader + kData + table(3, 2000, 1024, 0xFFFFFFFFu)},
    };
    const std::string path = platform::Paths::documentsPath("unusable.caf");
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::Files::writeAtomically(path, c.file)) << c.name;
        EXPECT_FALSE(readCafPacketTable(path)) << c.name;
    }
    EXPECT_FALSE(readCafPacketTable(platform::Paths::documentsPath("missing.caf")));
}

} // namespace

/*
 * Tests the zavi AVI writer: each test opens a file in the documents folder, adds frames and
 * audio, closes it and reads the bytes back through AviBytes to check the RIFF headers, the
 * 4096-byte header block filled out by a JUNK chunk, the movi list and the idx1 index at exact
 * offsets. FFmpeg probing checks that the result plays, and the error tests cover refused input,
 * paths that are not regular files, and writes that fail on a full disk or at close.
 */
#include "Classes/MJPEG/zavi.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Canvas.h"
#include "Support/AviChunks.h"
#include "Support/FailingClose.h"
#include "Support/FileSizeLimit.h"
#include "Support/MediaProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The audio stream of the voice recordings; the header test's strf shows it as one channel of
// 16-bit samples at 11025 Hz.
const dravo_avi_audio_t kVoiceAudio = {1, 16, 11025};

using FileBytes = AviBytes;

std::string avPath(const std::string& name) { return platform::Paths::documentsPath(name); }

// A small real JPEG, so that decoders accept the frames.
std::vector<uint8_t> jpegFrame(uint8_t shade)
{
    platform::Canvas canvas(24, 36);
    canvas.clear(platform::Color::rgba8(shade, 128, uint8_t(255 - shade)));
    return canvas.makeImage()->jpegData(0.4);
}

TEST(ZaviTest, HeaderOfAnEmptyFileWithAndWithoutAudio)
{
    struct Case {
        bool audio;
        uint32_t hdrlSize;
        size_t junkOffset;
        uint32_t junkSize;
    };
    // hdrl holds its 4-byte code, avih (8+56) and the video strl list (8+116), 192 bytes; audio
    // adds its strl list (8+94) for 294. JUNK starts after the 20 bytes before hdrl's code, at 212
    // or 314, and fills to 4096: 4096-314-8 = 3774.
    for (Case c : {Case{true, 294, 314, 3774}, Case{false, 192, 212, 3876}}) {
        SCOPED_TRACE(c.audio);
        std::string path = avPath("empty.avi");
        zavi_t* zavi = zavi_open(path.c_str(), 240, 360, "MJPG", 10, c.audio ? &kVoiceAudio : nullptr);
        ASSERT_NE(zavi, nullptr);
        ASSERT_EQ(zavi_close(zavi), 0);

        FileBytes f(path);
        // The 4096-byte header block, then the empty movi list (LIST, size, "movi") and the 8-byte
        // header of an empty idx1.
        size_t expectedLength = 4096 + 12 + 8;
        ASSERT_EQ(f.bytes.size(), expectedLength);
        EXPECT_EQ(f.code(0), "RIFF");
        EXPECT_EQ(f.u32(4), expectedLength - 8);
        EXPECT_EQ(f.code(8), "AVI ");
        EXPECT_EQ(f.code(12), "LIST");
        EXPECT_EQ(f.u32(16), c.hdrlSize);
        EXPECT_EQ(f.code(20), "hdrl");
        EXPECT_EQ(f.code(24), "avih");
        EXPECT_EQ(f.u32(28), 56u);
        // Main header: 1e6 / fps, W*H*3, padding, flags, total frames, initial, streams, buffer, W, H.
        const uint32_t main[] = {100000, 259200, 0, 0x10, 0, 0, c.audio ? 2u : 1u, 259200, 240, 360, 0, 0, 0, 0};
        for (size_t i = 0; i < 14; ++i)
            EXPECT_EQ(f.u32(32 + 4 * i), main[i]) << "main header word " << i;
        EXPECT_EQ(f.code(88), "LIST");
        EXPECT_EQ(f.u32(92), 116u);
        EXPECT_EQ(f.code(96), "strl");
        EXPECT_EQ(f.code(100), "strh");
        EXPECT_EQ(f.u32(104), 56u);
        EXPECT_EQ(f.code(108), "vids");
        EXPECT_EQ(f.code(112), "MJPG");
        const uint32_t video[] = {0, 0, 0, 1, 10, 0, 0, 259200, 0, 0, 0, 0};
        for (size_t i = 0; i < 12; ++i)
            EXPECT_EQ(f.u32(116 + 4 * i), video[i]) << "video stream header word " << i;
        EXPECT_EQ(f.code(164), "strf");
        EXPECT_EQ(f.u32(168), 40u);
        EXPECT_EQ(f.u32(172), 40u);
        EXPECT_EQ(f.u32(176), 240u);
        EXPECT_EQ(f.u32(180), 360u);
        EXPECT_EQ(f.u16(184), 1u);
        EXPECT_EQ(f.u16(186), 24u);
        EXPECT_EQ(f.code(188), "MJPG");
        EXPECT_EQ(f.u32(192), 259200u);
        if (c.audio) {
            EXPECT_EQ(f.code(212), "LIST");
            EXPECT_EQ(f.u32(216), 94u);
            EXPECT_EQ(f.code(224), "strh");
            EXPECT_EQ(f.code(232), "auds");
            EXPECT_EQ(f.u32(236), 1u);
            // Scale 1 and rate 11025, a suggested buffer of 22050 bytes for one second, quality
            // with all bits set, and 2-byte samples.
            const uint32_t audio[] = {0, 0, 0, 1, 11025, 0, 0, 22050, 0xFFFFFFFF, 2, 0, 0};
            for (size_t i = 0; i < 12; ++i)
                EXPECT_EQ(f.u32(240 + 4 * i), audio[i]) << "audio stream header word " << i;
            EXPECT_EQ(f.code(288), "strf");
            EXPECT_EQ(f.u32(292), 18u);
            EXPECT_EQ(f.u16(296), 1u);
            EXPECT_EQ(f.u16(298), 1u);
            EXPECT_EQ(f.u32(300), 11025u);
            EXPECT_EQ(f.u32(304), 22050u);
            EXPECT_EQ(f.u16(308), 2u);
            EXPECT_EQ(f.u16(310), 16u);
            EXPECT_EQ(f.u16(312), 0u);
        }
        EXPECT_EQ(f.code(c.junkOffset), "JUNK");
        EXPECT_EQ(f.u32(c.junkOffset + 4), c.junkSize);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.bytes[c.junkOffset + 8]), 21), "JUNK IN THE CHUNK! JU");
        // The text repeats every 19 bytes, so the block's last byte, at 4095, is the character at
        // (4095 - start of text) mod 19.
        EXPECT_EQ(f.bytes[4095], uint8_t("JUNK IN THE CHUNK! "[(4095 - c.junkOffset - 8) % 19]));
        EXPECT_EQ(f.code(4096), "LIST");
        // An empty movi list is only its "movi" code, so idx1 follows at 4108 with size 0.
        EXPECT_EQ(f.u32(4100), 4u);
        EXPECT_EQ(f.code(4104), "movi");
        EXPECT_EQ(f.code(4108), "idx1");
        EXPECT_EQ(f.u32(4112), 0u);
    }
}

// Five seconds as the video writer lays them out: one second of audio, then ten frames.
TEST(ZaviTest, FramesAndAudioChunksAreIndexedAndReadableByFFmpeg)
{
    std::string path = avPath("five.avi");
    zavi_t* zavi = zavi_open(path.c_str(), 24, 36, "MJPG", 10, &kVoiceAudio);
    ASSERT_NE(zavi, nullptr);
    // 22050 bytes, one second of 16-bit mono at 11025 Hz, added before each second's ten frames.
    std::vector<uint8_t> audio(22050);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = uint8_t(i * 7);
    std::vector<std::vector<uint8_t>> frames;
    for (int second = 0; second < 5; ++second) {
        ASSERT_EQ(zavi_add_audio(zavi, audio.data(), int(audio.size())), 0);
        for (int i = 0; i < 10; ++i) {
            frames.push_back(jpegFrame(uint8_t(second * 50 + i)));
            ASSERT_EQ(zavi_add_frame(zavi, frames.back().data(), int(frames.back().size())), 0);
        }
    }
    ASSERT_EQ(zavi_close(zavi), 0);

    FileBytes f(path);
    EXPECT_EQ(f.u32(32 + 4 * 4), 50u) << "total frames";
    EXPECT_EQ(f.u32(116 + 4 * 6), 50u) << "video length";
    // Each audio chunk is declared as 22052 bytes once padded, 11026 sample frames of 2 bytes, so
    // five chunks give 5*22052/2.
    EXPECT_EQ(f.u32(240 + 4 * 6), 5u * 22052 / 2) << "audio length in sample frames";
    EXPECT_EQ(f.u32(4), f.bytes.size() - 8);

    // Walk the movi list and check it against the index.
    std::vector<AviChunk> chunks = aviChunks(f);
    size_t moviEnd = 4104 + f.u32(4100);
    ASSERT_EQ(chunks.size(), 55u);
    EXPECT_EQ(chunks[0].code, "01wb");
    EXPECT_EQ(chunks[0].declaredSize, 22052u);
    // The audio chunk's padding is its last sample.
    EXPECT_EQ(f.u16(4108 + 8 + 22050), 0u);
    EXPECT_EQ(chunks[1].code, "00dc");
    EXPECT_EQ(f.code(moviEnd), "idx1");
    // Sixteen bytes per entry: code, flags 0x10, offset and declared size.
    EXPECT_EQ(f.u32(moviEnd + 4), 55u * 16);
    for (size_t i = 0; i < chunks.size(); ++i) {
        size_t entry = moviEnd + 8 + 16 * i;
        EXPECT_EQ(f.code(entry), chunks[i].code);
        EXPECT_EQ(f.u32(entry + 4), 0x10u);
        EXPECT_EQ(f.u32(entry + 8), chunks[i].moviOffset);
        EXPECT_EQ(f.u32(entry + 12), chunks[i].declaredSize);
    }
    // Offsets count from the "movi" code, so the first chunk is at 4 and the second at 4 + 8 +
    // 22052 = 22064.
    EXPECT_EQ(f.u32(moviEnd + 8 + 8), 4u);
    EXPECT_EQ(f.u32(moviEnd + 8 + 16 + 8), 22064u);

    ProbedFile probed = probeMedia(path, true);
    ASSERT_TRUE(probed.opened);
    EXPECT_EQ(probed.format, "avi");
    ASSERT_EQ(probed.streams.size(), 2u);
    EXPECT_EQ(probed.streams[0].codec, "mjpeg");
    EXPECT_EQ(probed.streams[0].width, 24);
    EXPECT_EQ(probed.streams[0].height, 36);
    EXPECT_DOUBLE_EQ(probed.streams[0].frameRate, 10.0);
    EXPECT_EQ(probed.streams[0].packets, 50);
    EXPECT_NEAR(probed.streams[0].seconds, 5.0, 0.01);
    ASSERT_GE(probed.streams[0].packetData.size(), 1u);
    // The packet holds the chunk's declared size, a multiple of four, with the frame's own bytes
    // first.
    EXPECT_EQ(probed.streams[0].packetData[0].size() % 4, 0u);
    EXPECT_TRUE(std::equal(frames[0].begin(), frames[0].end(), probed.streams[0].packetData[0].begin()));
    EXPECT_EQ(probed.streams[1].codec, "pcm_s16le");
    EXPECT_EQ(probed.streams[1].sampleRate, 11025);
    EXPECT_EQ(probed.streams[1].channels, 1);
    EXPECT_NEAR(probed.streams[1].seconds, 5.0, 0.01);
}

TEST(ZaviTest, ChunksArePaddedToFourBytesAndTheSizeCountsThePadding)
{
    struct Case {
        int length;
        uint32_t declared;
    };
    // Sizes round up to a multiple of four, 1001 to 1004; the declared size counts the zero pad
    // bytes, and idx1 starts right after them.
    for (Case c : {Case{1000, 1000}, Case{1001, 1004}, Case{1002, 1004}, Case{1003, 1004}}) {
        SCOPED_TRACE(c.length);
        std::string path = avPath("pad.avi");
        zavi_t* zavi = zavi_open(path.c_str(), 24, 36, "MJPG", 10, nullptr);
        ASSERT_NE(zavi, nullptr);
        std::vector<uint8_t> data(size_t(c.length), 0xAB);
        ASSERT_EQ(zavi_add_frame(zavi, data.data(), c.length), 0);
        ASSERT_EQ(zavi_close(zavi), 0);
        FileBytes f(path);
        EXPECT_EQ(f.code(4108), "00dc");
        EXPECT_EQ(f.u32(4112), c.declared);
        for (uint32_t i = uint32_t(c.length); i < c.declared; ++i)
            EXPECT_EQ(f.bytes[4116 + i], 0);
        EXPECT_EQ(f.code(4116 + c.declared), "idx1");
    }
}

TEST(ZaviTest, IndexGrowsPastItsFirstThousandEntriesIntact)
{
    std::string path = avPath("many.avi");
    zavi_t* zavi = zavi_open(path.c_str(), 24, 36, "MJPG", 10, &kVoiceAudio);
    ASSERT_NE(zavi, nullptr);
    const int chunks = 2100;
    for (int i = 0; i < chunks; ++i) {
        std::vector<uint8_t> data(size_t(1 + i % 7), uint8_t(i));
        int r = i % 3 == 0 ? zavi_add_audio(zavi, data.data(), int(data.size()))
                           : zavi_add_frame(zavi, data.data(), int(data.size()));
        ASSERT_EQ(r, 0) << i;
    }
    // 2100 entries leave an index capacity of 3072 entries.
    EXPECT_EQ(zavi->index_capacity, 3072);
    ASSERT_EQ(zavi_close(zavi), 0);

    FileBytes f(path);
    size_t moviEnd = 4104 + f.u32(4100);
    ASSERT_EQ(f.code(moviEnd), "idx1");
    ASSERT_EQ(f.u32(moviEnd + 4), uint32_t(chunks * 16));
    uint32_t expectedOffset = 4;
    for (int i = 0; i < chunks; ++i) {
        size_t entry = moviEnd + 8 + 16 * size_t(i);
        // Each length rounds up to four bytes, e.g. 5 to 8, and the next offset moves past that
        // plus the 8-byte chunk header.
        uint32_t declared = uint32_t(1 + i % 7 + 3) / 4 * 4;
        ASSERT_EQ(f.code(entry), i % 3 == 0 ? "01wb" : "00dc") << i;
        ASSERT_EQ(f.u32(entry + 8), expectedOffset) << i;
        ASSERT_EQ(f.u32(entry + 12), declared) << i;
        expectedOffset += declared + 8;
    }
}

TEST(ZaviTest, MissingDataAndUnopenablePathsAreRefused)
{
    EXPECT_EQ(zavi_open(avPath("no/such/folder/x.avi").c_str(), 24, 36, "MJPG", 10, &kVoiceAudio), nullptr);
    EXPECT_EQ(zavi_open(avPath("zero.avi").c_str(), 0, 36, "MJPG", 10, nullptr), nullptr);
    EXPECT_EQ(zavi_open(avPath("zero.avi").c_str(), 24, 36, "MJPG", 0, nullptr), nullptr);

    std::string path = avPath("nodata.avi");
    zavi_t* zavi = zavi_open(path.c_str(), 24, 36, "MJPG", 10, &kVoiceAudio);
    ASSERT_NE(zavi, nullptr);
    uint8_t byte = 1;
    EXPECT_EQ(zavi_add_frame(zavi, nullptr, 10), -1);
    EXPECT_EQ(zavi_add_frame(zavi, &byte, 0), -1);
    EXPECT_EQ(zavi_add_audio(zavi, nullptr, 2), -1);
    // Refused calls wrote nothing: the file is still whole.
    EXPECT_EQ(zavi_close(zavi), 0);
    // 4116 bytes is the empty layout: header block, empty movi list and empty idx1.
    EXPECT_EQ(FileBytes(path).bytes.size(), 4116u);
}

// The video is written only into a regular file: never through a link, nor into a FIFO (nor waiting on it).
TEST(ZaviTest, WritesOnlyIntoARegularFile)
{
    // The file the link points at must keep its text after the refused open.
    const std::string victim = avPath("users-own.avi");
    ASSERT_TRUE(platform::Files::writeAtomically(victim, std::string("the user's own")));
    std::filesystem::remove(avPath("link.avi"));
    std::filesystem::remove(avPath("fifo.avi"));
    std::filesystem::create_symlink(victim, avPath("link.avi"));
    ASSERT_EQ(::mkfifo(avPath("fifo.avi").c_str(), 0600), 0);
    EXPECT_EQ(zavi_open(avPath("link.avi").c_str(), 24, 36, "MJPG", 10, &kVoiceAudio), nullptr);
    // The open returns nullptr without waiting for a reader, and the FIFO stays in place.
    EXPECT_EQ(zavi_open(avPath("fifo.avi").c_str(), 24, 36, "MJPG", 10, &kVoiceAudio), nullptr);
    EXPECT_EQ(platform::Files::readText(victim), "the user's own");
    EXPECT_TRUE(std::filesystem::is_fifo(avPath("fifo.avi")));
    for (const char* name : {"users-own.avi", "link.avi", "fifo.avi"})
        std::filesystem::remove(avPath(name));
}

// A full disk, simulated by a file size limit: some write fails, and closing reports the damage; so does a file
// system that loses the file when it is closed.
TEST(ZaviTest, FailedWritesAreReported)
{
    // 2000 bytes is below the 4096-byte header block; 30000 is passed while writing twenty
    // 5000-byte frames; either way some call must report failure.
    for (rlim_t limit : {rlim_t(2000), rlim_t(30000)}) {
        SCOPED_TRACE(limit);
        std::string path = avPath("full.avi");
        platform::Files::remove(path);
        bool failed = false;
        {
            FileSizeLimit full(limit);
            ASSERT_TRUE(full.applied());
            zavi_t* zavi = zavi_open(path.c_str(), 24, 36, "MJPG", 10, &kVoiceAudio);
            failed = zavi == nullptr;
            std::vector<uint8_t> frame(5000, 0x55);
            for (int i = 0; zavi && i < 20 && !failed; ++i)
                failed = zavi_add_frame(zavi, frame.data(), int(frame.size())) != 0;
            if (zavi)
                failed = zavi_close(zavi) != 0 || failed;
        }
        EXPECT_TRUE(failed);
    }

    // Runs in a child process that exits with 0 only when a frame was added and the close then
    // returned -1, so the close itself reports the lost file.
    EXPECT_EXIT(
        {
            zavi_t* zavi = failEveryClose() ? zavi_open(avPath("lost.avi").c_str(), 24, 36, "MJPG", 10, &kVoiceAudio)
                                            : nullptr;
            std::vector<uint8_t> frame = jpegFrame(40);
            _exit(zavi && zavi_add_frame(zavi, frame.data(), int(frame.size())) == 0 && zavi_close(zavi) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    platform::Files::remove(avPath("lost.avi"));
}

} // namespace

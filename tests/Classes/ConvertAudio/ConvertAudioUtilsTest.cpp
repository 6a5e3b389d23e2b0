/*
 * Tests the two ConvertAudioUtils conversions: WAV to an AAC track in a CAF file, and WAV of 8 to
 * 32-bit integer samples to 16-bit WAV. Inputs are either written with WavWriter from
 * loudQuietSeconds or assembled byte by byte with wavBytes. The AAC output is checked with
 * probeMedia and decodeAudio and parsed by hand with CafChunks, while WAV output is read back
 * through readSixteenBit. openFileCount, FileSizeLimit, and links, FIFOs and folders placed at the
 * output path check that each failure returns false, leaves no output file and keeps no file open.
 */
#include "Classes/ConvertAudio/ConvertAudioUtils.h"

#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Support/FileSizeLimit.h"
#include "Support/MediaProbe.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Rate of every generated input; the CAF desc chunk and the probe must report it back.
constexpr int kRate = 11025;

std::string docPath(const std::string& name) { return platform::Paths::documentsPath(name); }

// Alternating seconds: a loud 440 Hz tone, then a quiet one.
std::vector<int16_t> loudQuietSeconds(int seconds)
{
    // Integer division i / kRate gives the second a sample falls in; for example, i = 11025 is in
    // second 1, a quiet one with amplitude 300.
    std::vector<int16_t> samples(size_t(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        double amplitude = (i / kRate) % 2 == 0 ? 12000 : 300;
        samples[i] = int16_t(amplitude * std::sin(2 * M_PI * 440.0 * double(i) / kRate));
    }
    return samples;
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples,
    platform::AudioStreamDescription format = platform::AudioStreamDescription::deviceFormat())
{
    std::unique_ptr<platform::WavWriter> writer;
    ASSERT_EQ(platform::WavWriter::create(path, format, writer), 0);
    if (!samples.empty()) {
        // append takes a byte count, two per int16 sample; an empty vector skips it and leaves a
        // WAV with no data.
        ASSERT_EQ(writer->append(samples.data(), samples.size() * 2), 0);
    }
    ASSERT_EQ(writer->finish(), 0);
}

// The sum stops at the end of samples but the divisor is always to - from, so samples past the end
// count as zero; to must exceed from.
double rms(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// Files of the Documents folder this process has open (the log file comes and goes on its own).
size_t openFileCount()
{
    // Counts the process's descriptors on Linux through /proc/self/fd; errors are kept in ec
    // rather than thrown, so an unreadable folder gives a lower count.
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec))
        if (std::filesystem::read_symlink(entry.path(), ec).string().find("/Documents/") != std::string::npos)
            ++count;
    return count;
}

// The chunks of a CAF file, read by hand.
struct CafChunks {
    bool valid = false;
    std::map<std::string, std::vector<uint8_t>> chunks;

    explicit CafChunks(const std::string& path)
    {
        auto bytes = platform::Files::read(path);
        if (!bytes || bytes->size() < 8 || std::string(bytes->begin(), bytes->begin() + 4) != "caff")
            return;
        if ((*bytes)[4] != 0 || (*bytes)[5] != 1)
            return;
        size_t offset = 8;
        while (offset + 12 <= bytes->size()) {
            std::string type(bytes->begin() + long(offset), bytes->begin() + long(offset) + 4);
            uint64_t size = be(*bytes, offset + 4, 8);
            if (offset + 12 + size > bytes->size())
                return;
            chunks[type] = std::vector<uint8_t>(bytes->begin() + long(offset + 12),
                bytes->begin() + long(offset + 12 + size));
            offset += 12 + size;
        }
        // A tail too short for a chunk header leaves valid false.
        valid = offset == bytes->size();
    }
    // Reads n bytes at `at` as a big-endian number; for example, 00 00 04 00 with n = 4 gives
    // 1024.
    static uint64_t be(const std::vector<uint8_t>& b, size_t at, int n)
    {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | b[at + size_t(i)];
        return v;
    }
};

class ConvertAudioUtilsTest : public ::testing::Test { };

TEST_F(ConvertAudioUtilsTest, ProbeFindsTheEncoderUnlessTurnedOff)
{
    EXPECT_TRUE(ConvertAudioUtils::IsAACAudioEncoderAvailable());
    EXPECT_FALSE(ConvertAudioUtils::IsAudioEncoderAvailable(platform::fourCharCode("zzzz")));

    // The override wins over the probe; nullopt hands the decision back to the probe.
    ConvertAudioUtils::setEncoderAvailableOverride(false);
    EXPECT_FALSE(ConvertAudioUtils::IsAACAudioEncoderAvailable());
    ConvertAudioUtils::setEncoderAvailableOverride(std::nullopt);

    ASSERT_TRUE(platform::Files::writeAtomically(platform::Paths::home() + "/settings.json",
        std::string("{\"aacEncoder\": \"off\"}")));
    // The settings file is read only on reload, so the encoder switch takes effect only after this
    // call.
    platform::Settings::shared().reload();
    EXPECT_FALSE(ConvertAudioUtils::IsAACAudioEncoderAvailable());

    // Without an encoder nothing converts, and nothing is left behind.
    std::string wav = docPath("probe.wav");
    writeWav(wav, loudQuietSeconds(1));
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(wav, docPath("probe.caf")));
    EXPECT_FALSE(platform::Files::exists(docPath("probe.caf")));
}

TEST_F(ConvertAudioUtilsTest, FiveSecondsBecomeAnAACTrackThatFollowsTheInput)
{
    std::string wav = docPath("five.wav");
    std::string caf = docPath("five.caf");
    std::vector<int16_t> input = loudQuietSeconds(5);
    writeWav(wav, input);
    // Counted after the input is written, so only descriptors the conversion leaves open are
    // caught.
    size_t filesBefore = openFileCount();
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(wav, caf));
    EXPECT_EQ(openFileCount(), filesBefore);

    ProbedFile probed = probeMedia(caf);
    ASSERT_TRUE(probed.opened);
    EXPECT_EQ(probed.format, "caf");
    ASSERT_EQ(probed.streams.size(), 1u);
    EXPECT_EQ(probed.streams[0].codec, "aac");
    EXPECT_EQ(probed.streams[0].sampleRate, kRate);
    EXPECT_EQ(probed.streams[0].channels, 1);
    EXPECT_GT(probed.streams[0].extradataSize, 0);

    int rate = 0;
    std::vector<float> decoded = decodeAudio(caf, &rate);
    EXPECT_EQ(rate, kRate);
    // The decoded length may differ from the input by up to 3072 samples, which covers priming and
    // the padding of the last packet.
    ASSERT_NEAR(double(decoded.size()), double(input.size()), 2048 + 1024);

    // The decoder's output starts after the encoder's 1024 priming samples.
    const size_t delay = 1024;
    for (int second = 0; second < 5; ++second) {
        SCOPED_TRACE(second);
        // Measures the middle half of each second, shifted by the delay, to stay clear of the loud
        // and quiet edges; for second 1 this is samples 14805 to 20317.
        size_t from = size_t(second * kRate + kRate / 4) + delay;
        size_t to = size_t(second * kRate + 3 * kRate / 4) + delay;
        // A sine of amplitude A has an RMS of A/√2, scaled to float samples by 1/32768; for
        // example, 12000 gives about 0.259 and 300 about 0.0065, each with 25% tolerance.
        double expected = (second % 2 == 0 ? 12000.0 : 300.0) / 32768.0 / std::sqrt(2.0);
        EXPECT_NEAR(rms(decoded, from, to), expected, expected * 0.25);
    }

    // The packet table accounts for every packet and every frame.
    CafChunks chunks(caf);
    ASSERT_TRUE(chunks.valid);
    // desc holds the sample rate as an 8-byte double, then four-byte fields: format id, format
    // flags, bytes per packet (0 for packets of varying size), frames per packet and channels per
    // frame.
    const auto& desc = chunks.chunks["desc"];
    ASSERT_EQ(desc.size(), 32u);
    EXPECT_EQ(std::bit_cast<double>(CafChunks::be(desc, 0, 8)), 11025.0);
    EXPECT_EQ(std::string(desc.begin() + 8, desc.begin() + 12), "aac ");
    EXPECT_EQ(CafChunks::be(desc, 12, 4), 2u);
    EXPECT_EQ(CafChunks::be(desc, 16, 4), 0u);
    EXPECT_EQ(CafChunks::be(desc, 20, 4), 1024u);
    EXPECT_EQ(CafChunks::be(desc, 24, 4), 1u);
    // pakt starts with the packet count, valid frames, priming frames and remainder frames; for
    // five seconds, 55125 + 1024 priming = 56149 frames fill 55 packets of 1024, leaving a
    // remainder of 171.
    const auto& pakt = chunks.chunks["pakt"];
    ASSERT_GE(pakt.size(), 24u);
    uint64_t packets = CafChunks::be(pakt, 0, 8);
    uint64_t valid = CafChunks::be(pakt, 8, 8);
    uint64_t priming = CafChunks::be(pakt, 16, 4);
    uint64_t remainder = CafChunks::be(pakt, 20, 4);
    EXPECT_EQ(valid, input.size());
    EXPECT_EQ(priming, 1024u);
    EXPECT_EQ(packets * 1024, valid + priming + remainder);
    EXPECT_LT(remainder, 1024u);
    uint64_t total = 0;
    uint64_t count = 0;
    // Each packet size is stored 7 bits per byte, with the high bit set on every byte but the
    // last; for example, 0x81 0x10 gives 1 << 7 | 16 = 144.
    for (size_t i = 24, value = 0; i < pakt.size(); ++i) {
        value = value << 7 | (pakt[i] & 0x7F);
        if (!(pakt[i] & 0x80)) {
            total += value;
            ++count;
            value = 0;
        }
    }
    EXPECT_EQ(count, packets);
    // The data chunk starts with a 4-byte edit count before the packet bytes.
    EXPECT_EQ(total + 4, chunks.chunks["data"].size());
    EXPECT_EQ(probed.streams[0].packets, int64_t(packets));
    const auto& kuki = chunks.chunks["kuki"];
    ASSERT_GE(kuki.size(), 6u);
    EXPECT_EQ(kuki[4], 0x03);
}

// An input with no samples still yields a valid CAF with desc and kuki, a data chunk holding only
// its edit count, and a packet table that counts zero packets.
TEST_F(ConvertAudioUtilsTest, EmptyRecordingGivesAFileWithoutPackets)
{
    std::string wav = docPath("empty.wav");
    std::string caf = docPath("empty.caf");
    writeWav(wav, {});
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(wav, caf));
    CafChunks chunks(caf);
    ASSERT_TRUE(chunks.valid);
    EXPECT_EQ(chunks.chunks.count("desc"), 1u);
    EXPECT_EQ(chunks.chunks.count("kuki"), 1u);
    EXPECT_EQ(chunks.chunks["data"].size(), 4u);
    ASSERT_EQ(chunks.chunks["pakt"].size(), 24u);
    EXPECT_EQ(CafChunks::be(chunks.chunks["pakt"], 0, 8), 0u);
}

// A WAV file of integer PCM in a few layouts, written byte by byte.
std::string wavBytes(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data)
{
    // WAV fields are little-endian; le writes the low byte of value first.
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    };
    std::string out = "RIFF";
    // 36 counts the header bytes after the RIFF size field up to the data: "WAVE", the 24-byte fmt
    // chunk and the 8-byte data header.
    le(out, uint32_t(36 + data.size()), 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, channels, 2);
    le(out, rate, 4);
    // Byte rate and block align follow from the format; for example, 2 channels of 16 bits at
    // 22050 give 88200 bytes a second and 4 bytes a frame.
    le(out, rate * channels * bits / 8, 4);
    le(out, channels * bits / 8, 2);
    le(out, bits, 2);
    out += "data";
    le(out, uint32_t(data.size()), 4);
    out.append(data.begin(), data.end());
    return out;
}

// The samples of a 16-bit WAV file, and its format.
std::vector<int16_t> readSixteenBit(const std::string& path, platform::AudioStreamDescription& format)
{
    std::unique_ptr<platform::WavReader> reader;
    if (platform::WavReader::open(path, reader) != 0)
        return {};
    format = reader->format();
    // The buffer takes one int16 per channel per frame, so the file must hold 16-bit samples; any
    // open or read failure returns an empty vector, which matches no expected samples.
    std::vector<int16_t> samples(size_t(reader->packetCount()) * format.channelsPerFrame);
    uint32_t packets = uint32_t(reader->packetCount());
    uint32_t bytes = uint32_t(samples.size() * 2);
    if (reader->readPackets(0, packets, samples.data(), bytes) != 0)
        return {};
    return samples;
}

// WAV files of 8, 16, 24 and 32-bit samples become 16-bit WAV files with the same rate, channels and sound.
TEST_F(ConvertAudioUtilsTest, WavOfAnyDepthBecomesSixteenBitWav)
{
    struct Case {
        const char* name;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        std::vector<uint8_t> data;
        std::vector<int16_t> expected;
    };
    // By the WAV standard, 8-bit samples are unsigned and wider ones are signed little-endian;
    // every case writes to the same input and output paths, so each conversion must replace the
    // previous output.
    const Case cases[] = {
        {"unsigned 8-bit", 1, 11025, 8, {0x80, 0xFF, 0x00, 0xC0}, {0, 32512, -32768, 16384}},
        {"16-bit stereo", 2, 22050, 16, {0x34, 0x12, 0xCC, 0xED, 0xFF, 0x7F, 0x00, 0x80},
            {0x1234, -0x1234, 32767, -32768}},
        {"24-bit stereo", 2, 44100, 24, {0x99, 0x34, 0x12, 0x01, 0xCC, 0xED, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80},
            {0x1234, -0x1234, 32767, -32768}},
        {"32-bit", 1, 8000, 32, {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80}, {0x1234, -32768}},
    };
    const std::string out = docPath("converted.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = docPath("depth.wav");
        ASSERT_TRUE(platform::Files::writeAtomically(in, wavBytes(c.channels, c.rate, c.bits, c.data)));
        ASSERT_TRUE(ConvertAudioUtils::ConvertToWAV(in, out));
        platform::AudioStreamDescription format;
        EXPECT_EQ(readSixteenBit(out, format), c.expected);
        EXPECT_EQ(format, platform::AudioStreamDescription::signedIntegerPCM(c.rate, c.channels, 16));
    }

    // A recording-sized file streams through whole, sample for sample.
    std::vector<int16_t> input = loudQuietSeconds(5);
    writeWav(docPath("five.wav"), input);
    size_t filesBefore = openFileCount();
    ASSERT_TRUE(ConvertAudioUtils::ConvertToWAV(docPath("five.wav"), out));
    EXPECT_EQ(openFileCount(), filesBefore);
    platform::AudioStreamDescription format;
    EXPECT_EQ(readSixteenBit(out, format), input);
    EXPECT_EQ(format, platform::AudioStreamDescription::deviceFormat());
}

// What cannot be read or written converts to nothing and leaves nothing behind.
TEST_F(ConvertAudioUtilsTest, WavConversionFailuresLeaveNoOutput)
{
    const std::string out = docPath("refused.wav");
    size_t filesBefore = openFileCount();
    EXPECT_FALSE(ConvertAudioUtils::ConvertToWAV(docPath("missing.wav"), out));
    EXPECT_FALSE(platform::Files::exists(out));

    // Not a WAV file: the AAC track of a CAF file.
    writeWav(docPath("tone.wav"), loudQuietSeconds(1));
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(docPath("tone.wav"), docPath("tone.caf")));
    EXPECT_FALSE(ConvertAudioUtils::ConvertToWAV(docPath("tone.caf"), out));
    EXPECT_FALSE(platform::Files::exists(out));

    EXPECT_FALSE(ConvertAudioUtils::ConvertToWAV(docPath("tone.wav"), docPath("no/such/folder/x.wav")));

    // A frame wider than what one read moves: 20000 channels of 16 bits.
    ASSERT_TRUE(platform::Files::writeAtomically(docPath("wide.wav"),
        wavBytes(20000, 11025, 16, std::vector<uint8_t>(80000, 1))));
    EXPECT_FALSE(ConvertAudioUtils::ConvertToWAV(docPath("wide.wav"), out));
    EXPECT_FALSE(platform::Files::exists(out));

    writeWav(docPath("five.wav"), loudQuietSeconds(5));
    bool converted = true;
    {
        // Five seconds of 16-bit mono output need 110250 bytes of samples, so a 20000-byte limit
        // stops the write partway; the limit ends with the block, before the checks.
        FileSizeLimit full(20000);
        ASSERT_TRUE(full.applied());
        converted = ConvertAudioUtils::ConvertToWAV(docPath("five.wav"), out);
    }
    EXPECT_FALSE(converted);
    EXPECT_FALSE(platform::Files::exists(out));
    EXPECT_EQ(openFileCount(), filesBefore);
}

TEST_F(ConvertAudioUtilsTest, FailuresLeaveNoOutputAndNoOpenFiles)
{
    std::string caf = docPath("failed.caf");
    size_t filesBefore = openFileCount();

    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(docPath("missing.wav"), caf));
    EXPECT_FALSE(platform::Files::exists(caf));

    // Samples the encoder is not fed: 8-bit PCM.
    std::string eightBit = docPath("eight.wav");
    // The declared length of 48 keeps the string's embedded zero bytes.
    platform::Files::writeAtomically(eightBit,
        std::string("RIFF\x28\0\0\0WAVEfmt "
                    "\x10\0\0\0\x01\0\x01\0\x11\x2b\0\0\x11\x2b\0\0\x01\0\x08\0data\x04\0\0\0\x80\x80\x80\x80",
            48));
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(eightBit, caf));
    EXPECT_FALSE(platform::Files::exists(caf));

    // Sound the encoder does not take: three channels, and 1000 samples a second.
    ASSERT_TRUE(
        platform::Files::writeAtomically(docPath("three.wav"), wavBytes(3, 11025, 16, std::vector<uint8_t>(600, 1))));
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(docPath("three.wav"), caf));
    ASSERT_TRUE(
        platform::Files::writeAtomically(docPath("slow.wav"), wavBytes(1, 1000, 16, std::vector<uint8_t>(600, 1))));
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(docPath("slow.wav"), caf));
    EXPECT_FALSE(platform::Files::exists(caf));

    std::string wav = docPath("full.wav");
    writeWav(wav, loudQuietSeconds(5));
    EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(wav, docPath("no/such/folder/x.caf")));

    // The disk fills up halfway through the packets, or with the packet table at the end.
    ASSERT_TRUE(ConvertAudioUtils::ConvertToAAC(wav, caf));
    // Size of a good output: a 6000-byte limit stops the write among the packets, and size - 1
    // stops it only at the last byte.
    const rlim_t size = rlim_t(std::filesystem::file_size(caf));
    for (rlim_t limit : {rlim_t(6000), size - 1}) {
        SCOPED_TRACE(limit);
        bool converted = true;
        {
            FileSizeLimit full(limit);
            ASSERT_TRUE(full.applied());
            converted = ConvertAudioUtils::ConvertToAAC(wav, caf);
        }
        EXPECT_FALSE(converted);
        EXPECT_FALSE(platform::Files::exists(caf));
    }

    EXPECT_EQ(openFileCount(), filesBefore);
}

// The converted sound is written only into a regular file: never through a link, nor into a FIFO (nor waiting
// on it), nor in place of a folder; and what stands in its place is left as it was.
TEST_F(ConvertAudioUtilsTest, WritesOnlyIntoARegularFile)
{
    std::string wav = docPath("short.wav");
    writeWav(wav, loudQuietSeconds(1));
    // Writing through link.caf would replace this file's contents, so they are read back at the
    // end.
    const std::string victim = docPath("users-own.caf");
    ASSERT_TRUE(platform::Files::writeAtomically(victim, std::string("the user's own")));
    std::filesystem::create_symlink(victim, docPath("link.caf"));
    // Opening a FIFO for writing waits for a reader, so a conversion that opened it without care
    // would hang here.
    ASSERT_EQ(::mkfifo(docPath("fifo.caf").c_str(), 0600), 0);
    ASSERT_TRUE(platform::Files::createFolder(docPath("folder.caf")));
    ASSERT_TRUE(platform::Files::writeAtomically(docPath("folder.caf/inside"), std::string("kept")));
    // Each path is tried with both conversions, and each must refuse without touching what is
    // there.
    for (const char* name : {"link.caf", "fifo.caf", "folder.caf"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ConvertAudioUtils::ConvertToAAC(wav, docPath(name)));
        EXPECT_FALSE(ConvertAudioUtils::ConvertToWAV(wav, docPath(name)));
    }
    EXPECT_EQ(platform::Files::readText(victim), "the user's own");
    EXPECT_TRUE(std::filesystem::is_symlink(docPath("link.caf")));
    EXPECT_TRUE(std::filesystem::is_fifo(docPath("fifo.caf")));
    EXPECT_EQ(platform::Files::readText(docPath("folder.caf/inside")), "kept");
}

} // namespace

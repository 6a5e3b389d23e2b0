#include "AudioTestFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"
#include "Support/FailingClose.h"
#include "Support/FileSizeLimit.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

class AudioFileTest : public ::testing::Test {
protected:
    static std::string fixture(const std::string& name) { return std::string(TEST_SOURCE_DIR) + "/fixtures/" + name; }
    std::string temp(const std::string& name)
    {
        auto dir = std::filesystem::temp_directory_path() / ("audio-file-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        m_dir = dir;
        return (dir / name).string();
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
};

// Whether the descriptor this process holds on `path` closes when a program is started; nothing when it holds none.
std::optional<bool> closesOnExec(const std::string& path)
{
    const std::filesystem::path target = std::filesystem::canonical(path);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        if (std::filesystem::read_symlink(entry.path(), ec) != target)
            continue;
        int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        return flags >= 0 && (flags & FD_CLOEXEC) != 0;
    }
    return std::nullopt;
}

TEST_F(AudioFileTest, ReadsTheVoiceFormatByPacketIndex)
{
    std::unique_ptr<AudioFile> file;
    ASSERT_EQ(AudioFile::openForReading(fixture("ramp.wav"), file), 0);
    AudioStreamDescription format;
    ASSERT_EQ(file->getDataFormat(format), 0);
    EXPECT_EQ(format, AudioStreamDescription::deviceFormat());
    uint64_t count = 0;
    ASSERT_EQ(file->getPacketCount(count), 0);
    EXPECT_EQ(count, 3000u);
    uint32_t maxPacket = 0;
    ASSERT_EQ(file->getMaximumPacketSize(maxPacket), 0);
    EXPECT_EQ(maxPacket, 2u);

    std::vector<int16_t> buffer(8192, -1);
    uint32_t packets = 8192, bytes = 8192 * 2;
    ASSERT_EQ(file->readPackets(2500, packets, buffer.data(), bytes), 0);
    EXPECT_EQ(packets, 500u);
    EXPECT_EQ(bytes, 1000u);
    EXPECT_EQ(buffer[0], int16_t(500 * 20 - 10000)); // sample 2500 of the ramp
    EXPECT_EQ(buffer[500], -1) << "nothing written past what was read";

    // The buffer's size bounds the read, whatever the packet count asked for.
    packets = 8192;
    bytes = 10;
    ASSERT_EQ(file->readPackets(0, packets, buffer.data(), bytes), 0);
    EXPECT_EQ(packets, 5u);

    packets = 100;
    bytes = 200;
    EXPECT_EQ(file->readPackets(3000, packets, buffer.data(), bytes), 0);
    EXPECT_EQ(packets, 0u) << "the end of the file reads nothing";
    EXPECT_EQ(file->readPackets(-1, packets, buffer.data(), bytes), AudioError::kParam);
}

TEST_F(AudioFileTest, RefusesEveryOtherFileWithAStatus)
{
    struct Case {
        const char* name;
        OSStatus status;
    } cases[] = {
        {"stereo.wav", AudioError::kUnsupportedFormat},
        {"8bit.wav", AudioError::kUnsupportedFormat},
        {"22050.wav", AudioError::kUnsupportedFormat},
        {"not-a-wav.wav", AudioError::kInvalidFile},
        {"missing.wav", AudioError::kFileNotFound},
    };
    for (const auto& c : cases) {
        std::unique_ptr<AudioFile> file;
        EXPECT_EQ(AudioFile::openForReading(fixture(c.name), file), c.status) << c.name;
        EXPECT_EQ(file, nullptr) << c.name;
    }
    std::unique_ptr<AudioFile> file;
    EXPECT_EQ(AudioFile::openForReading("", file), AudioError::kFileNotFound);

    // The reader itself describes them truthfully, so nothing is misread.
    std::unique_ptr<WavReader> reader;
    ASSERT_EQ(WavReader::open(fixture("stereo.wav"), reader), 0);
    EXPECT_EQ(reader->format().channelsPerFrame, 2u);
    EXPECT_EQ(reader->maximumPacketSize(), 4u);
    ASSERT_EQ(WavReader::open(fixture("8bit.wav"), reader), 0);
    EXPECT_EQ(reader->format().bitsPerChannel, 8u);
}

// A program the app starts (a mail client, a browser) inherits none of its sound files, read or written.
TEST_F(AudioFileTest, SoundFilesCloseWhenAProgramIsStarted)
{
    std::unique_ptr<WavReader> reader;
    ASSERT_EQ(WavReader::open(fixture("ramp.wav"), reader), 0);
    EXPECT_EQ(closesOnExec(fixture("ramp.wav")), true) << "the reader";
    std::unique_ptr<WavWriter> writer;
    const std::string written = temp("written.wav");
    ASSERT_EQ(WavWriter::create(written, AudioStreamDescription::deviceFormat(), writer), 0);
    EXPECT_EQ(closesOnExec(written), true) << "the writer";
}

TEST_F(AudioFileTest, SkipsUnknownChunksAndTrustsTheFileOverItsHeader)
{
    std::unique_ptr<AudioFile> file;
    ASSERT_EQ(AudioFile::openForReading(fixture("extra-chunk.wav"), file), 0);
    uint64_t count = 0;
    file->getPacketCount(count);
    EXPECT_EQ(count, 100u);
    int16_t samples[4];
    uint32_t packets = 4, bytes = sizeof samples;
    ASSERT_EQ(file->readPackets(10, packets, samples, bytes), 0);
    EXPECT_EQ(samples[0], 30);

    // Its header claims 100000 bytes of data; the file holds 200.
    ASSERT_EQ(AudioFile::openForReading(fixture("truncated.wav"), file), 0);
    file->getPacketCount(count);
    EXPECT_EQ(count, 100u);
}

TEST_F(AudioFileTest, WritesAWavThatReadsBack)
{
    const std::string path = temp("written.wav");
    std::unique_ptr<AudioFile> file;
    EXPECT_EQ(AudioFile::create(path, AudioStreamDescription::signedIntegerPCM(44100, 2, 16), file),
        AudioError::kUnsupportedFormat);
    ASSERT_EQ(AudioFile::create(path, AudioStreamDescription::deviceFormat(), file), 0);
    std::vector<int16_t> samples(30000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 3);
    ASSERT_EQ(file->writePackets(0, 20000, samples.data()), 0);
    ASSERT_EQ(file->writePackets(20000, 10000, samples.data() + 20000), 0);
    ASSERT_EQ(file->close(), 0);
    EXPECT_EQ(file->writePackets(0, 1, samples.data()), AudioError::kParam);

    ASSERT_EQ(AudioFile::openForReading(path, file), 0);
    uint64_t count = 0;
    file->getPacketCount(count);
    ASSERT_EQ(count, 30000u);
    std::vector<int16_t> back(30000);
    uint32_t packets = 30000, bytes = 60000;
    ASSERT_EQ(file->readPackets(0, packets, back.data(), bytes), 0);
    EXPECT_EQ(back, samples);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 60000u);

    // The header field by field: a reader that takes only the format and the data (ours does) would not see a
    // wrong byte rate or block alignment, but players and probes go by them.
    std::ifstream in(path, std::ios::binary);
    uint8_t header[44] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    struct Field {
        const char* name;
        size_t offset;
        size_t size;
        uint32_t value;
    };
    for (const Field& field :
        {Field{"RIFF size", 4, 4, 36 + 60000}, Field{"fmt size", 16, 4, 16}, Field{"PCM", 20, 2, 1},
            Field{"channels", 22, 2, 1}, Field{"sample rate", 24, 4, 11025}, Field{"byte rate", 28, 4, 22050},
            Field{"block align", 32, 2, 2}, Field{"bits", 34, 2, 16}, Field{"data size", 40, 4, 60000}}) {
        uint32_t value = 0;
        for (size_t i = 0; i < field.size; ++i)
            value |= uint32_t(header[field.offset + i]) << (8 * i);
        EXPECT_EQ(value, field.value) << field.name;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "RIFF");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 8, 8), "WAVEfmt ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 36, 4), "data");

    std::unique_ptr<AudioFile> unwritable;
    EXPECT_NE(AudioFile::create(m_dir.string() + "/no/such/dir.wav", AudioStreamDescription::deviceFormat(),
                  unwritable),
        0);
}

// What the writer cannot take is refused; what it cannot write is reported, by the write and again when the file
// is finished: a full disk when the file is made or midway, or a file system that loses the file at close.
TEST_F(AudioFileTest, TheWavWriterReportsWhatItCannotWrite)
{
    const std::string path = temp("writer.wav");
    std::unique_ptr<WavWriter> writer;
    AudioStreamDescription bigEndian = AudioStreamDescription::deviceFormat();
    bigEndian.formatFlags |= AudioStreamDescription::kFlagBigEndian;
    for (const AudioStreamDescription& format :
        {AudioStreamDescription::signedIntegerPCM(11025, 1, 8), AudioStreamDescription::signedIntegerPCM(11025, 1, 24),
            AudioStreamDescription::signedIntegerPCM(11025, 0, 16), AudioStreamDescription::signedIntegerPCM(0, 1, 16),
            bigEndian})
        EXPECT_EQ(WavWriter::create(path, format, writer), AudioError::kUnsupportedFormat);
    EXPECT_EQ(WavWriter::create("", AudioStreamDescription::deviceFormat(), writer), AudioError::kFilePermission);

    std::vector<int16_t> samples(30000, 7);
    ASSERT_EQ(WavWriter::create(path, AudioStreamDescription::deviceFormat(), writer), 0);
    EXPECT_EQ(writer->writePackets(-1, 1, samples.data()), AudioError::kParam);
    EXPECT_EQ(writer->writePackets(0, 1, nullptr), AudioError::kParam);
    // 2^31 packets of 2 bytes: more data than a WAV file can hold.
    EXPECT_EQ(writer->writePackets(int64_t(1) << 31, 1, samples.data()), AudioError::kParam);
    // Written past the end, with silence before it.
    EXPECT_EQ(writer->writePackets(50, 100, samples.data()), 0);
    EXPECT_EQ(writer->packetCount(), 150u);
    ASSERT_EQ(writer->finish(), 0);
    std::unique_ptr<AudioFile> file;
    ASSERT_EQ(AudioFile::openForReading(path, file), 0);
    std::vector<int16_t> back(150, -1);
    uint32_t packets = 150, bytes = 300;
    ASSERT_EQ(file->readPackets(0, packets, back.data(), bytes), 0);
    EXPECT_EQ(std::vector<int16_t>(back.begin(), back.begin() + 50), std::vector<int16_t>(50, 0));
    EXPECT_EQ(std::vector<int16_t>(back.begin() + 50, back.end()), std::vector<int16_t>(100, 7));

    for (rlim_t limit : {rlim_t(20), rlim_t(20000)}) {
        SCOPED_TRACE(limit);
        FileSizeLimit full(limit);
        ASSERT_TRUE(full.applied());
        OSStatus created = WavWriter::create(path, AudioStreamDescription::deviceFormat(), writer);
        if (limit < 44) {
            EXPECT_EQ(created, AudioError::kIO);
            EXPECT_FALSE(writer);
            continue;
        }
        ASSERT_EQ(created, 0);
        EXPECT_EQ(writer->append(samples.data(), samples.size() * 2), AudioError::kIO);
        EXPECT_EQ(writer->finish(), AudioError::kIO);
    }

    EXPECT_EXIT(
        {
            bool reported = failEveryClose()
                && WavWriter::create(path, AudioStreamDescription::deviceFormat(), writer) == 0
                && writer->append(samples.data(), 200) == 0 && writer->finish() == AudioError::kIO;
            _exit(reported ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The header counts the sound written so far, brought up to date at least once a second of it: a file whose
// writer never finishes (the app killed) still holds all but its last second as sound.
TEST_F(AudioFileTest, TheWavHeaderCountsTheSoundAsItGoes)
{
    const std::string path = temp("unfinished.wav");
    std::unique_ptr<WavWriter> writer;
    ASSERT_EQ(WavWriter::create(path, AudioStreamDescription::deviceFormat(), writer), 0);
    // A second and a half, a tenth of a second at a time, as the devices write it.
    std::vector<int16_t> tenth(1103, 9);
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(writer->append(tenth.data(), tenth.size() * 2), 0);

    std::ifstream in(path, std::ios::binary);
    uint8_t header[44] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header));
    auto field = [&](size_t offset) {
        return uint32_t(header[offset]) | uint32_t(header[offset + 1]) << 8 | uint32_t(header[offset + 2]) << 16
            | uint32_t(header[offset + 3]) << 24;
    };
    const uint32_t data = field(40);
    EXPECT_GE(data, 11025u * 2) << "at least the first second";
    EXPECT_LE(data, 15u * 1103 * 2) << "no more than was written";
    EXPECT_EQ(field(4), 36 + data);
}

// A recording is written only into a regular file: never through a link, nor into a FIFO (nor waiting on it).
TEST_F(AudioFileTest, WritesOnlyIntoARegularFile)
{
    const std::string victim = temp("users-own.txt");
    std::FILE* own = std::fopen(victim.c_str(), "w");
    ASSERT_NE(own, nullptr);
    std::fputs("the user's own", own);
    std::fclose(own);
    std::filesystem::create_symlink(victim, temp("link.wav"));
    ASSERT_EQ(::mkfifo(temp("fifo.wav").c_str(), 0600), 0);
    for (const char* name : {"link.wav", "fifo.wav"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<AudioFile> file;
        EXPECT_NE(AudioFile::create(temp(name), AudioStreamDescription::deviceFormat(), file), 0);
        EXPECT_FALSE(file);
    }
    EXPECT_EQ(std::filesystem::file_size(victim), 14u);
    EXPECT_TRUE(std::filesystem::is_fifo(temp("fifo.wav")));
}

} // namespace

// Sound files of any format become the devices' 11025 Hz mono 16-bit samples.
#include "Platform/Audio/AudioFileDecoder.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

namespace fs = std::filesystem;

class AudioFileDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("audio-file-decoder-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One second of a 440 Hz tone at about half of full scale, at `rate` Hz in `channels` channels.
    fs::path toneWav(const std::string& name, double rate, uint32_t channels)
    {
        std::vector<int16_t> samples;
        for (int i = 0; i < int(rate); ++i)
            for (uint32_t c = 0; c < channels; ++c)
                samples.push_back(int16_t(std::lround(16000 * std::sin(2 * M_PI * 440 * i / rate))));
        fs::path path = dir / name;
        std::unique_ptr<WavWriter> writer;
        EXPECT_EQ(WavWriter::create(path.string(), AudioStreamDescription::signedIntegerPCM(rate, channels, 16),
                      writer),
            0);
        if (writer) {
            writer->append(samples.data(), samples.size() * 2);
            writer->finish();
        }
        return path;
    }

    // The same tone through the ffmpeg tool, in another container and codec.
    fs::path converted(const fs::path& from, const std::string& name)
    {
        fs::path to = dir / name;
        std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + from.string() + "' '" + to.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return to;
    }

    static std::vector<int16_t> readAll(AudioFileDecoder& decoder)
    {
        std::vector<int16_t> all, chunk(1103);
        while (size_t n = decoder.read(chunk.data(), chunk.size())) {
            all.insert(all.end(), chunk.begin(), chunk.begin() + long(n));
            if (n < chunk.size())
                break;
        }
        return all;
    }

    fs::path dir;
};

// Every format comes out as one second at 11025 Hz (give or take a codec's padding), still a 440 Hz tone,
// at about its level.
TEST_F(AudioFileDecoderTest, AnyFormatBecomesTheDeviceFormat)
{
    fs::path stereo = toneWav("stereo-44100.wav", 44100, 2);
    const fs::path files[] = {
        stereo,
        toneWav("mono-22050.wav", 22050, 1),
        toneWav("mono-8000.wav", 8000, 1),
        converted(stereo, "tone.flac"),
        converted(stereo, "tone.mp3"),
        converted(stereo, "tone.ogg"),
    };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string error;
        std::unique_ptr<AudioFileDecoder> decoder = AudioFileDecoder::open(file.string(), error);
        ASSERT_TRUE(decoder) << error;
        std::vector<int16_t> samples = readAll(*decoder);
        EXPECT_NEAR(double(samples.size()), 11025.0, 700.0);
        // Sign changes in the steady middle: two per period.
        size_t from = samples.size() / 4, to = 3 * samples.size() / 4;
        int crossings = 0, peak = 0;
        for (size_t i = from + 1; i < to; ++i) {
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
            peak = std::max(peak, std::abs(int(samples[i])));
        }
        double frequency = crossings / 2.0 / (double(to - from) / 11025.0);
        EXPECT_NEAR(frequency, 440.0, 10.0);
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 24000);
        EXPECT_EQ(decoder->read(samples.data(), 10), 0u) << "the end stays the end";
    }
}

// A file already in the device format comes out sample for sample.
TEST_F(AudioFileDecoderTest, TheDeviceFormatComesOutUnchanged)
{
    std::string ramp = std::string(TEST_SOURCE_DIR) + "/fixtures/ramp.wav";
    std::unique_ptr<WavReader> reader;
    ASSERT_EQ(WavReader::open(ramp, reader), 0);
    std::vector<int16_t> expected(reader->packetCount());
    uint32_t packets = uint32_t(expected.size()), bytes = packets * 2;
    ASSERT_EQ(reader->readPackets(0, packets, expected.data(), bytes), 0);
    std::string error;
    std::unique_ptr<AudioFileDecoder> decoder = AudioFileDecoder::open(ramp, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(readAll(*decoder), expected);
}

// What cannot be read says why: a missing file, a folder, a FIFO (which would block), a file with no sound, a
// header claiming a rate no sound card has (converting from it would take minutes).
TEST_F(AudioFileDecoderTest, UnreadableFilesSayWhy)
{
    fs::path fifo = dir / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path text = dir / "notes.wav";
    std::ofstream(text) << "these are not the sounds you are looking for\n";
    fs::path fast = dir / "fast.au";
    {
        // An AU file's header, big-endian: magic, data offset, data size, mu-law, 318775104 Hz, one channel.
        const unsigned char header[] = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 8, 0, 0, 0, 1, 0x13, 0x00, 0x1f, 0x40,
            0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8};
        std::ofstream(fast, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    }
    struct Case {
        fs::path path;
        const char* reason;
    };
    for (const Case& c : {Case{dir / "missing.wav", "No such file"}, Case{dir, "folder"},
             Case{fifo, "not a regular file"}, Case{text, ""}, Case{fast, "318775104 Hz"}}) {
        SCOPED_TRACE(c.path.string());
        std::string error;
        EXPECT_FALSE(AudioFileDecoder::open(c.path.string(), error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace

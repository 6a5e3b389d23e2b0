/*
 * Runs the app binary as a child process, offscreen and with a home inside a temporary folder, and
 * checks the sound it reads and writes. The output file must be a finished WAV in the device
 * format whose length fits how long the run lasted, in real or virtual time. A stereo WAV is
 * accepted as input, and a missing input file stops the start with exit status 2.
 */
#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"
#include "Support/AppProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

class AudioAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes from sharing a folder.
        m_dir = std::filesystem::temp_directory_path() / ("audio-app-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    int run(const std::string& arguments)
    {
        // Paths are wrapped in single quotes, and the app's standard error is discarded.
        std::string command = std::string("'") + TAVRIN_BINARY + "' --offscreen --home '" + (m_dir / "home").string()
            + "' " + arguments + " 2>/dev/null";
        return apptest::runApp(command, m_dir / "sanitizer");
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

uint64_t expectVoiceWav(const std::string& path)
{
    std::unique_ptr<WavReader> reader;
    EXPECT_EQ(WavReader::open(path, reader), 0) << path;
    // A failed open has already been recorded as a failure; 0 frames makes the caller's checks
    // fail too.
    if (!reader)
        return 0;
    EXPECT_EQ(reader->format(), AudioStreamDescription::deviceFormat());
    // The header's sizes agree with the file: nothing left unfinished.
    EXPECT_EQ(std::filesystem::file_size(path), 44 + reader->packetCount() * 2);
    return reader->packetCount();
}

TEST_F(AudioAppTest, OutputFileIsAFinishedWavOfTheRun)
{
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run("--audio-in none --audio-out '" + path("o.wav") + "' --quit-after 0.5"), 0);
    double ranFor = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    uint64_t frames = expectVoiceWav(path("o.wav"));
    // At least 0.4 s of sound at 11025 Hz, i.e. 4410 frames.
    EXPECT_GE(frames, uint64_t(0.4 * 11025));
    // The speakers play in real time: never more than the process lived, however long a loaded machine took.
    EXPECT_LE(frames, uint64_t((ranFor + 0.1) * 11025));
}

TEST_F(AudioAppTest, VirtualTimeWritesExactlyTheRunsSound)
{
    ASSERT_EQ(run("--virtual-time --audio-in none --audio-out '" + path("v.wav") + "' --quit-after 2"), 0);
    uint64_t frames = expectVoiceWav(path("v.wav"));
    // 2 s at 11025 Hz is 22050 frames, inside the bounds of 19 to 20 chunks of 1102 to 1103
    // frames.
    EXPECT_GE(frames, 19u * 1102);
    EXPECT_LE(frames, 20u * 1103);
}

// A stereo file is a microphone like any other; a missing one stops the start (exit status 2).
TEST_F(AudioAppTest, AStereoFileIsAMicrophoneAndAMissingOneStopsTheStart)
{
    {
        // The block ends the writer before the app opens the file.
        std::unique_ptr<WavWriter> writer;
        ASSERT_EQ(WavWriter::create(path("stereo.wav"), AudioStreamDescription::signedIntegerPCM(11025, 2, 16), writer),
            0);
        std::vector<int16_t> samples(2000, 5);
        // 2000 samples make 1000 stereo frames; append takes a length in bytes.
        writer->append(samples.data(), samples.size() * 2);
    }
    EXPECT_EQ(run("--virtual-time --audio-in '" + path("stereo.wav") + "' --audio-out none --quit-after 1"), 0);
    // Without virtual time, 0.1 s would be the limit if the app started at all.
    EXPECT_EQ(run("--audio-in '" + path("missing.wav") + "' --audio-out none --quit-after 0.1"), 2);
}

} // namespace

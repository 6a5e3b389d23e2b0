#pragma once

// Runs the app binary as a user would start it: offscreen, on the virtual clock, in a home of its own
// inside a fresh folder. After a run the test process reads that home (the event log, saved files).

#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Support/AppProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A file's whole content (what the app printed, a log).
inline std::string readText(const std::filesystem::path& path)
{
    return platform::Files::readText(path.string()).value_or("");
}

// A WAV file in the devices' format (11025 Hz, mono, 16-bit), for a microphone.
inline void writeVoiceWav(const std::filesystem::path& path, const std::vector<int16_t>& samples)
{
    std::unique_ptr<platform::WavWriter> writer;
    ASSERT_EQ(platform::WavWriter::create(path.string(), platform::AudioStreamDescription::deviceFormat(), writer), 0);
    writer->append(samples.data(), samples.size() * sizeof(int16_t));
    writer->finish();
}

// The samples of a WAV file the app wrote; empty when it cannot be read.
inline std::vector<int16_t> readVoiceWav(const std::filesystem::path& path)
{
    std::unique_ptr<platform::WavReader> reader;
    if (platform::WavReader::open(path.string(), reader) != 0 || !reader)
        return {};
    std::vector<int16_t> samples(reader->packetCount());
    uint32_t packets = uint32_t(samples.size());
    uint32_t bytes = packets * sizeof(int16_t);
    if (reader->readPackets(0, packets, samples.data(), bytes) != 0)
        return {};
    samples.resize(packets);
    return samples;
}

// Where the reply to a sentence begins in a run's --audio-out, in samples: the microphone hears buffers of 1103
// samples, one a tenth of a second; five quiet buffers after the one holding the sentence's last sound end the
// sentence, and the reply plays from the next tenth of the output (11025 samples a second).
inline size_t replyStart(size_t voiceEnd)
{
    size_t lastLoudBuffer = (voiceEnd - 1) / 1103;
    return (lastLoudBuffer + 1 + 5) * 11025 / 10;
}

// Whether `s` is silent (0) from `from` up to `start` and sounds in the tenth of a second from `start` on: a sound
// played from that tenth of the output on (its own first samples may be 0).
inline bool soundBeginsAt(const std::vector<int16_t>& s, size_t from, size_t start)
{
    if (start > s.size() || from > start)
        return false;
    for (size_t i = from; i < start; ++i)
        if (s[i] != 0)
            return false;
    for (size_t i = start; i < std::min(s.size(), start + 1102); ++i)
        if (s[i] != 0)
            return true;
    return false;
}

// One past the last sample of `s` that is not silent (0).
inline size_t soundEnd(const std::vector<int16_t>& s)
{
    size_t end = s.size();
    while (end > 0 && s[end - 1] == 0)
        --end;
    return end;
}

class AppRunFixture : public ::testing::Test {
protected:
    explicit AppRunFixture(const std::string& name)
        : m_name(name)
    {
    }

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / (m_name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        home = dir / "home";
        outerHome = platform::Paths::configuredHome();
    }
    void TearDown() override
    {
        platform::Paths::setHome(outerHome);
        std::filesystem::remove_all(dir);
    }

    // Runs the app with the arguments, behind the command `wrapper` when given ("timeout -s KILL 10"); what it
    // printed is kept in dir/stdout and dir/stderr.
    int run(const std::string& arguments, const std::string& wrapper = "")
    {
        std::string command = wrapper + " '" + TAVRIN_BINARY + "' --offscreen --virtual-time --home '" + home.string()
            + "' " + arguments + " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        int code = apptest::runApp(command, dir / "sanitizer");
        platform::Paths::setHome(home.string());
        return code;
    }

    // Arguments for a microphone that hears `seconds` of silence, so that no alert asks for one, and no
    // speakers.
    std::string quietDevices(double seconds = 1)
    {
        std::filesystem::path path = dir / "silence.wav";
        writeVoiceWav(path, std::vector<int16_t>(size_t(11025 * seconds), 0));
        return "--audio-in '" + path.string() + "' --audio-out none ";
    }

    // How many bytes of two screenshots of the same size differ.
    static size_t difference(const std::filesystem::path& a, const std::filesystem::path& b)
    {
        auto first = platform::Image::fromFile(a.string());
        auto second = platform::Image::fromFile(b.string());
        if (!first || !second || first->pixels().size() != second->pixels().size())
            return SIZE_MAX;
        size_t differing = 0;
        for (size_t i = 0; i < first->pixels().size(); ++i)
            differing += first->pixels()[i] != second->pixels()[i];
        return differing;
    }

    std::string outerHome;
    std::filesystem::path dir;
    std::filesystem::path home;

private:
    std::string m_name;
};

#pragma once

// Runs the app binary as a user would start it: offscreen, on the virtual clock, in a home of its own
// inside a fresh folder. After a run the test process reads that home (the event log, saved files).

#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Paths.h"
#include "Support/AppProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

class AppRunFixture : public ::testing::Test {
protected:
    explicit AppRunFixture(const std::string& name) : m_name(name) { }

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

    // Runs the app with the arguments; what it printed is kept in dir/stdout and dir/stderr.
    int run(const std::string& arguments)
    {
        std::string command = std::string("'") + TAVRIN_BINARY + "' --offscreen --virtual-time --home '" + home.string()
            + "' " + arguments + " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        int code = apptest::runApp(command, dir / "sanitizer");
        platform::Paths::setHome(home.string());
        return code;
    }

    // Arguments for a microphone that hears `seconds` of silence, so that no alert asks for one, and no
    // speakers.
    std::string quietDevices(double seconds = 1)
    {
        std::unique_ptr<platform::WavWriter> writer;
        std::string path = (dir / "silence.wav").string();
        if (platform::WavWriter::create(path, platform::AudioStreamDescription::deviceFormat(), writer) != 0)
            return {};
        std::vector<int16_t> silence(size_t(11025 * seconds), 0);
        writer->append(silence.data(), silence.size() * sizeof(int16_t));
        writer->finish();
        return "--audio-in '" + path + "' --audio-out none ";
    }

    std::string outerHome;
    std::filesystem::path dir;
    std::filesystem::path home;

private:
    std::string m_name;
};

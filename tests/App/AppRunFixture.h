#pragma once

// Runs the app binary as a user would start it: offscreen, on the virtual clock, in a home of its own
// inside a fresh folder. After a run the test process reads that home (the event log, saved files).

#include "Platform/Foundation/Paths.h"
#include "Support/AppProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

    std::string outerHome;
    std::filesystem::path dir;
    std::filesystem::path home;

private:
    std::string m_name;
};

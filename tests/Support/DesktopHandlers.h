#pragma once

// A desktop of a test binary's own, as GIO reads it: the XDG folders point into a temporary folder whose
// mimeapps.list makes "qzother-viewer.desktop" the default handler of "qzother:" addresses; the system's
// folders are empty, so nothing installed on the machine answers. GIO reads the folders once per process, so
// the environment is registered for the whole binary (before any test runs):
// `TAVRIN_TEST_DESKTOP_HANDLERS("ui-tests");`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class DesktopHandlers : public ::testing::Environment {
public:
    explicit DesktopHandlers(const std::string& name)
        : m_dir(std::filesystem::temp_directory_path() / (name + "-desktop-" + std::to_string(::getpid())))
    {
    }
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "config");
        fs::create_directories(m_dir / "data" / "applications");
        fs::create_directories(m_dir / "system-config");
        fs::create_directories(m_dir / "system-data");
        std::ofstream(m_dir / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/qzother=qzother-viewer.desktop\n";
        std::ofstream(m_dir / "data" / "applications" / "qzother-viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
               "MimeType=x-scheme-handler/qzother;\n";
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (m_dir / "system-config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (m_dir / "system-data").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

private:
    std::filesystem::path m_dir;
};

#define TAVRIN_TEST_DESKTOP_HANDLERS(name)                                                                             \
    namespace {                                                                                                        \
    const auto* g_desktopHandlers = ::testing::AddGlobalTestEnvironment(new DesktopHandlers(name));                    \
    }

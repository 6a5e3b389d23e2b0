#pragma once

// A desktop of a test's own, as GIO reads it: the XDG folders point into a temporary folder, so nothing installed
// on the machine answers. Its user folders' mimeapps.list makes "qzother-viewer.desktop" the default handler of
// "qzother:" addresses; with a mail program, its system folders make "qzmail-client.desktop" the default handler
// of "mailto:" addresses (there, so that a test that points the user folders elsewhere keeps it).
//
// A program started meanwhile (the app in a whole-app test) reads the desktop of the variables it inherits:
// FakeDesktop sets them for its own life. GIO in the test's own process reads the folders once, so an in-process
// test's desktop is registered for the whole binary (before any test runs):
// `TAVRIN_TEST_DESKTOP_HANDLERS("ui-tests");`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

class FakeDesktop {
public:
    enum class Mail { Program, None };

    explicit FakeDesktop(const std::string& name, Mail mail = Mail::Program)
        : m_dir(std::filesystem::temp_directory_path() / (name + "-desktop-" + std::to_string(::getpid())))
    {
        namespace fs = std::filesystem;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "config");
        fs::create_directories(m_dir / "data" / "applications");
        fs::create_directories(m_dir / "system-config");
        fs::create_directories(m_dir / "system-data" / "applications");
        std::ofstream(m_dir / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/qzother=qzother-viewer.desktop\n";
        std::ofstream(m_dir / "data" / "applications" / "qzother-viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
               "MimeType=x-scheme-handler/qzother;\n";
        if (mail == Mail::Program) {
            std::ofstream(m_dir / "system-config" / "mimeapps.list")
                << "[Default Applications]\nx-scheme-handler/mailto=qzmail-client.desktop\n";
            std::ofstream(m_dir / "system-data" / "applications" / "qzmail-client.desktop")
                << "[Desktop Entry]\nType=Application\nName=Mail\nExec=/bin/true %u\n"
                   "MimeType=x-scheme-handler/mailto;\n";
        }
        set("XDG_CONFIG_HOME", m_dir / "config");
        set("XDG_DATA_HOME", m_dir / "data");
        set("XDG_CONFIG_DIRS", m_dir / "system-config");
        set("XDG_DATA_DIRS", m_dir / "system-data");
    }
    ~FakeDesktop()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

private:
    void set(const char* name, const std::filesystem::path& value)
    {
        const char* before = std::getenv(name);
        m_saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

    std::filesystem::path m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class DesktopHandlers : public ::testing::Environment {
public:
    explicit DesktopHandlers(std::string name)
        : m_name(std::move(name))
    {
    }
    void SetUp() override { m_desktop.emplace(m_name); }
    void TearDown() override { m_desktop.reset(); }

private:
    std::string m_name;
    std::optional<FakeDesktop> m_desktop;
};

#define TAVRIN_TEST_DESKTOP_HANDLERS(name)                                                                             \
    namespace {                                                                                                        \
    const auto* g_desktopHandlers = ::testing::AddGlobalTestEnvironment(new DesktopHandlers(name));                    \
    }

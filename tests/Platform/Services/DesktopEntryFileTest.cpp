// The desktop entry is saved whole in the user's applications folder: a link there (or beside it) is never
// written through, and a FIFO there is neither waited on nor written into.
#include "Platform/Foundation/Files.h"
#include "Platform/Services/DesktopSchemeHandler.h"

#include "Support/FakePrograms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points the user's data and configuration folders at a fresh folder for one test.
class XdgFolders {
public:
    XdgFolders()
        : m_path(fs::temp_directory_path() / ("desktop-entry-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path / "data" / "applications");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_DATA_HOME", (m_path / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
    }
    ~XdgFolders()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(DesktopEntryFileTest, TheEntryIsWrittenOnlyAsARegularFile)
{
    XdgFolders folders;
    // The desktop's own xdg-mime would write its default into the folders after they are gone.
    FakePrograms programs("desktop-entry-file-bin");
    programs.install("xdg-mime", "exit 0");
    const fs::path entry = fs::path(platform::DesktopSchemeHandler::applicationsFolder())
        / platform::DesktopSchemeHandler::desktopFileName("fb123");
    const std::string victim = (folders.path() / "users-own.txt").string();
    ASSERT_TRUE(platform::Files::writeAtomically(victim, std::string("the user's own")));
    // A link where a save with a fixed temporary name would write first.
    fs::create_symlink(victim, entry.string() + ".tmp");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        fs::remove(entry);
        if (fifo)
            ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
        else
            fs::create_symlink(victim, entry);
        EXPECT_TRUE(platform::DesktopSchemeHandler::ensureRegistered("fb123", "/opt/tavrin/tavrin"));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
        EXPECT_NE(platform::Files::readText(entry.string()).value_or("").find("Exec="), std::string::npos);
        EXPECT_EQ(platform::Files::readText(victim), "the user's own");
    }
}

} // namespace

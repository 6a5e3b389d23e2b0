#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Subprocess.h"
#include "Platform/Services/DesktopSchemeHandler.h"

#include "Support/FakePrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using platform::DesktopSchemeHandler;
using platform::Subprocess;

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sign-on's entry in $XDG_DATA_HOME, for programs kept in awkward folders; xdg-mime is a stand-in that
// writes down that it ran.
class DesktopEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(platform::Paths::home()) / "desktop-entries";
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        programs.installRecording("xdg-mime");
    }
    void TearDown() override
    {
        ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }
    fs::path entryOf(const std::string& scheme) const
    {
        return root / "data" / "applications" / DesktopSchemeHandler::desktopFileName(scheme);
    }

    FakePrograms programs{"desktop-entry-bin"};
    fs::path root;
};

// A space, quotes, a backslash, a dollar and a percent in the program's path make an entry that
// desktop-file-validate accepts, and that starts the program itself with the address.
TEST_F(DesktopEntryTest, AwkwardPathsMakeValidEntriesThatStartTheProgram)
{
    const std::string folders[] = {"with space", "a \"quoted\" 'name'", "back\\slash", "cost $HOME", "100% sure",
        "all \" \\ $x %u `id` '"};
    fs::path recorded = root / "argv";
    int n = 0;
    for (const std::string& folder : folders) {
        fs::create_directories(root / folder);
        fs::path program = root / folder / "tavrin";
        // Written beside, then renamed: the file is whole once it is there.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << recorded.string() << ".part'\nmv '"
                               << recorded.string() << ".part' '" << recorded.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        std::string scheme = "fbtest" + std::to_string(++n);
        ASSERT_TRUE(DesktopSchemeHandler::ensureRegistered(scheme, program.string())) << folder;

        auto check = Subprocess::run({"desktop-file-validate", entryOf(scheme).string()}, 30);
        EXPECT_TRUE(check.exited) << folder;
        EXPECT_EQ(check.exitStatus, 0) << folder << "\n" << check.output << readText(entryOf(scheme));
        EXPECT_EQ(check.output, "") << folder;

        // GIO reads the program's path before it expands the field codes, so it cannot find a folder with a
        // '%' in its name (its "%%" stays doubled): those are checked by the validator alone.
        if (folder.find('%') != std::string::npos)
            continue;
        fs::remove(recorded);
        std::string url = scheme + "://authorize#access_token=x&y=$HOME";
        auto launch = Subprocess::run({"gio", "launch", entryOf(scheme).string(), url}, 30);
        EXPECT_EQ(launch.exitStatus, 0) << folder << "\n" << launch.errorOutput;
        // The program runs in the background: wait for it (real time; nothing here is timed).
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(recorded) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        std::string args = readText(recorded);
        EXPECT_EQ(args, std::string("--open-url\0", 11) + url + std::string(1, '\0')) << folder;
    }
}

// A control character in the path (a line break would add an Exec line of its own) is refused with a log
// line, and no entry is written.
TEST_F(DesktopEntryTest, APathWithAControlCharacterIsRefused)
{
    int n = 0;
    for (const std::string& program : {std::string("/opt/tav\nExec=/bin/evil\nrin"), std::string("/opt/tab\there"),
             std::string("/opt/del\x7f"), std::string("/opt/cr\rhere")}) {
        std::string scheme = "fbctl" + std::to_string(++n);
        size_t logged = readText(platform::Paths::logs() + "/tavrin.log").size();
        EXPECT_FALSE(DesktopSchemeHandler::ensureRegistered(scheme, program));
        EXPECT_FALSE(fs::exists(entryOf(scheme)));
        std::string log = readText(platform::Paths::logs() + "/tavrin.log").substr(logged);
        EXPECT_NE(log.find("control character"), std::string::npos) << log;
    }
}

// xdg-mime makes the entry the default in the background: registering (on a tap) never waits for it, and its
// failure is logged once it ends.
TEST_F(DesktopEntryTest, XdgMimeIsNotWaitedFor)
{
    fs::path started = root / "xdg-mime-started", release = root / "xdg-mime-release";
    programs.install("xdg-mime",
        "touch '" + started.string()
            + "'\n"
              "while [ ! -e '"
            + release.string() + "' ]; do sleep 0.01; done\nexit 1");
    auto await = [](const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return done();
    };
    std::string log = platform::Paths::logs() + "/tavrin.log";
    size_t logged = readText(log).size();
    ASSERT_TRUE(DesktopSchemeHandler::ensureRegistered("fbwait", "/opt/tavrin"));
    EXPECT_TRUE(fs::exists(entryOf("fbwait")));
    // Back from registering while xdg-mime still runs.
    ASSERT_TRUE(await([&] { return fs::exists(started); }));
    EXPECT_EQ(readText(log).substr(logged).find("xdg-mime did not make"), std::string::npos);
    std::ofstream(release) << "go";
    EXPECT_TRUE(await([&] {
        return readText(log).substr(logged).find("xdg-mime did not make tavrin-fbwait.desktop the default")
            != std::string::npos;
    }));
}

} // namespace

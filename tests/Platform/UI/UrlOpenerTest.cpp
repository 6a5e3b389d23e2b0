#include "Platform/UI/UrlOpener.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"

#include "Support/AppSignals.h"
#include "Support/FakePrograms.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

using platform::UrlOpener;
namespace fs = std::filesystem;

namespace {

// The binary's desktop (Support/DesktopHandlers.h) knows one scheme, "qzother"; a stand-in xdg-open writes
// down its arguments, and one for xdg-mime would write down that it ran; the bundle's own scheme is "qzself".
class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("urlopener-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        programs.installRecording("xdg-mime");
        programs.installRecording("xdg-open");
        std::ofstream(dir / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>CFBundleURLTypes</key>"
               "<array><dict><key>CFBundleURLSchemes</key><array><string>qzself</string></array></dict></array>"
               "</dict></plist>";
        platform::Paths::setResources(dir.string());
    }
    void TearDown() override { fs::remove_all(dir); }
    // What the stand-in xdg-open was given; it runs in the background, so wait for it to write.
    std::vector<std::string> openedArguments() { return programs.awaitArguments("xdg-open"); }

    FakePrograms programs{"urlopener-bin"};
    fs::path dir;
};

TEST_F(DesktopFixture, AnAddressWithARegisteredHandlerOpensThroughXdgOpen)
{
    UrlOpener opener;
    EXPECT_TRUE(opener.canOpenURL("qzother://start"));
    EXPECT_TRUE(opener.openURL("qzother://start?x=$(reboot)"));
    EXPECT_EQ(openedArguments(), std::vector<std::string>{"qzother://start?x=$(reboot)"});
}

// Local files, scripts, inline data, schemes nobody handles and malformed addresses never open; the
// app's own scheme and the schemes of "installedApps" do without a desktop handler.
TEST_F(DesktopFixture, WhatOpensAndWhatNever)
{
    std::ofstream(platform::Paths::home() + "/settings.json") << R"({"installedApps": ["qzlisted", "qzslashes://"]})";
    platform::Settings::shared().reload();
    std::vector<std::string> launched;
    int queries = 0;
    UrlOpener opener(
        [&](const std::vector<std::string>& argv) {
            launched.push_back(argv.at(1));
            return true;
        },
        [&](const std::string& scheme) {
            ++queries;
            return scheme == "file" || scheme == "javascript" || scheme == "data" || scheme == "qzother";
        });
    const char* opens[] = {"qzself://", "QZSELF://grid", "qzlisted://x", "qzslashes:", "qzother://a",
        "https://example.com"};
    for (const char* url : opens)
        EXPECT_TRUE(opener.openURL(url)) << url;
    const char* never[] = {"file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>",
        "qznobody://x", "-qzother://x", "qzother://a b", "qzother://\n", "1qz://x", "://x", "qzother"};
    for (const char* url : never)
        EXPECT_FALSE(opener.openURL(url)) << url;
    EXPECT_EQ(launched.size(), std::size(opens));
    // The desktop is asked once per scheme.
    EXPECT_TRUE(opener.canOpenURL("qzother://b"));
    EXPECT_EQ(queries, 2); // qzother, qznobody
}

// The desktop's handlers are read in process: asking starts no program, so no check waits on one.
TEST_F(DesktopFixture, TheDesktopsAnswerComesFromItsFilesWithoutAProgram)
{
    EXPECT_TRUE(UrlOpener::desktopHasHandler("qzother"));
    EXPECT_FALSE(UrlOpener::desktopHasHandler("qznobody"));
    UrlOpener opener;
    EXPECT_TRUE(opener.canOpenURL("qzother://grid"));
    EXPECT_FALSE(opener.canOpenURL("qznobody://grid"));
    EXPECT_FALSE(fs::exists(programs.dir() / "xdg-mime.argv"));
    EXPECT_EQ(UrlOpener::schemeOf("QzOther+x.y-z://a"), "qzother+x.y-z");
    EXPECT_EQ(UrlOpener::schemeOf("no scheme"), "");
}

// The program that opens an address gets the three standard descriptors and none of the app's files or sockets.
TEST_F(DesktopFixture, TheProgramGetsOnlyTheStandardDescriptors)
{
    programs.installDescriptorRecording("xdg-open");
    std::ofstream(dir / "held-open") << "the app's own file";
    int file = ::open((dir / "held-open").c_str(), O_RDONLY);
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 3);
    ASSERT_GE(socket, 3);
    EXPECT_TRUE(UrlOpener().openURL("https://example.com/"));
    std::map<int, std::string> fds = programs.startedDescriptors("xdg-open");
    ::close(file);
    ::close(socket);
    std::string listed;
    for (const auto& [fd, target] : fds)
        listed += std::to_string(fd) + " " + target + "\n";
    ASSERT_FALSE(fds.empty());
    EXPECT_EQ(fds.rbegin()->first, 2) << listed;
}

// The program that opens an address starts with every signal at its default and none blocked, whatever the app
// ignores or blocks (the grep it becomes reports its own).
TEST_F(DesktopFixture, TheProgramStartsWithEverySignalAtItsDefault)
{
    const fs::path report = dir / "signals";
    programs.install("xdg-open", "exec grep -E '^Sig(Blk|Ign)' /proc/self/status >'" + report.string() + "'");
    {
        AppSignals app;
        EXPECT_TRUE(UrlOpener().openURL("https://example.com/"));
    }
    // grep writes its two lines at once as it ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string reported;
    while (reported.find("SigIgn") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        std::ifstream in(report);
        reported.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(standardSignalsBlockedOrIgnored(reported), "SigBlk 0 SigIgn 0") << reported;
}

// The program that opens an address (and the browser it becomes) runs in a session of its own, as a desktop
// launcher starts one: Ctrl-C at the app's terminal, or that terminal closing, ends the app and not the browser.
TEST_F(DesktopFixture, TheProgramRunsInASessionOfItsOwn)
{
    const fs::path report = dir / "session";
    // Its process id and its session's (the sixth field of its stat), written whole once known.
    programs.install("xdg-open",
        "echo $$ $(cut -d' ' -f6 /proc/$$/stat) >'" + report.string() + ".part'; mv '" + report.string() + ".part' '"
            + report.string() + "'");
    EXPECT_TRUE(UrlOpener().openURL("https://example.com/"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    std::ifstream in(report);
    pid_t program = 0, session = 0;
    ASSERT_TRUE(in >> program >> session) << "the program wrote no report";
    EXPECT_EQ(session, program) << "it leads a session of its own";
    EXPECT_NE(session, ::getsid(0));
}

// Several threads ask at once (the news check asks from its own thread).
TEST_F(DesktopFixture, CanOpenUrlFromSeveralThreads)
{
    UrlOpener opener(UrlOpener::spawn, [](const std::string& scheme) { return scheme == "qzother"; });
    std::vector<std::thread> threads;
    std::atomic<int> yes = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                yes += opener.canOpenURL(i % 2 ? "qzother://x" : "qznobody://x") ? 1 : 0;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(yes, 400);
}

} // namespace

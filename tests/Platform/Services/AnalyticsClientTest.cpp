/*
 * Each test gets a temporary home, so the event log lands in that home's Library/Logs folder. The
 * clock is fixed at 500000000.0, so the times in the expected lines are exact. lines() reads the
 * raw file, and readEventLog parses it. The tests cover the line format, JSON escaping, session
 * key handling, concurrent writers, and log paths that are a folder, a link or a FIFO.
 */
#include "Platform/Services/AnalyticsClient.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Settings.h"
#include "Support/EventLog.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>

using platform::AnalyticsClient;
using platform::Clock;

namespace {

class AnalyticsClientTest : public ::testing::Test {
protected:
    // A fixed start time makes the first event 500000000.0, and after advance(2.5) the second
    // event is 500000002.5.
    void SetUp() override { Clock::useManual(500000000.0); }

    std::vector<std::string> lines()
    {
        std::vector<std::string> result;
        std::ifstream in(AnalyticsClient::eventLogPath());
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    // Declared before client, so the home exists when the client is built and outlives it when
    // both are destroyed.
    TemporaryHome home{"analytics"};
    AnalyticsClient client;
};

TEST_F(AnalyticsClientTest, EachEventIsOneJsonLineInTheHomesLogFolder)
{
    EXPECT_EQ(AnalyticsClient::eventLogPath(), home.path().string() + "/Library/Logs/events.jsonl");
    client.logEvent("GridShow");
    Clock::advance(2.5);
    client.logEvent("UITouches", {{"touches", "poke_head"}});
    // Written at once: readable before anything else happens.
    EXPECT_EQ(lines(),
        (std::vector<std::string>{
            R"({"time":500000000.0,"event":"GridShow","args":{}})",
            R"({"time":500000002.5,"event":"UITouches","args":{"touches":"poke_head"}})",
        }));
}

TEST_F(AnalyticsClientTest, ValuesAreEscapedAsJson)
{
    // Quotes, a tab, a backslash and non-ASCII text must survive a round trip. The lone byte 0xFF
    // is invalid UTF-8.
    client.logEvent("Odd \"name\"", {{"appName", "Tab\there \"quoted\" \\ ç"}, {"price", "0.99"}, {"bad", "\xff"}});
    auto events = readEventLog();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "Odd \"name\"");
    EXPECT_EQ(events[0].args.at("appName"), "Tab\there \"quoted\" \\ ç");
    EXPECT_EQ(events[0].args.at("price"), "0.99");
    // Expects the UTF-8 encoding of U+FFFD in place of the invalid byte.
    EXPECT_EQ(events[0].args.at("bad"), "\xEF\xBF\xBD"); // replaced, never thrown over
}

TEST_F(AnalyticsClientTest, SessionNeedsAKeyAndTheKeyIsNeverWritten)
{
    // An empty key must leave the session unstarted.
    client.startSession("");
    EXPECT_FALSE(client.isSessionStarted());
    client.startSession("ABCDEFGHIJ0123456789");
    EXPECT_TRUE(client.isSessionStarted());
    client.logEvent("AppLaunched", {{"launchedVia", "homescreen"}});
    // Scans every raw line, not only the parsed values, so the key is not allowed to appear
    // anywhere in the file.
    for (const auto& line : lines())
        EXPECT_EQ(line.find("ABCDEFGHIJ0123456789"), std::string::npos);
    EXPECT_EQ(readEventLog().size(), 1u);
}

TEST_F(AnalyticsClientTest, SessionKeyOfTheDeviceKindComesFromTheSettings)
{
    auto path = home.path() / "settings.json";
    // Only the tablet key is set. startSession(settings, true) picks it, and false looks for a
    // phone key that is absent.
    std::ofstream(path) << R"({"analyticsSessionKeyTablet": "TABLETKEY00000000000"})";
    platform::Settings settings(path.string());
    client.startSession(settings, false); // no phone key set
    EXPECT_FALSE(client.isSessionStarted());
    client.startSession(settings, true);
    EXPECT_TRUE(client.isSessionStarted());
}

TEST_F(AnalyticsClientTest, EventsBeforeASessionAreStillKept)
{
    client.logEvent("GridClose");
    EXPECT_EQ(readEventLog(), (std::vector<LoggedEvent>{{0, "GridClose", {}}}));
}

TEST_F(AnalyticsClientTest, ConcurrentEventsStayWholeLines)
{
    std::vector<std::thread> threads;
    // 4 threads of 50 events each give 200 lines. Each line must parse on its own, so interleaved
    // writes would fail the test.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i)
                client.logEvent("E", {{"t", std::to_string(t)}, {"i", std::to_string(i)}});
        });
    for (auto& thread : threads)
        thread.join();
    auto events = readEventLog();
    ASSERT_EQ(events.size(), 200u);
    for (const auto& e : events)
        EXPECT_EQ(e.event, "E");
}

TEST_F(AnalyticsClientTest, UnwritableLogDoesNotStopTheApp)
{
    // A folder where the file should be makes every write fail. The calls must return normally,
    // and the folder must stay.
    std::filesystem::create_directories(AnalyticsClient::eventLogPath()); // a folder in the file's place
    client.logEvent("GridShow");
    client.logEvent("GridShow");
    EXPECT_TRUE(std::filesystem::is_directory(AnalyticsClient::eventLogPath()));
}

// Events go only into a regular file: never through a link, nor into a FIFO (nor waiting on it).
TEST_F(AnalyticsClientTest, EventsGoOnlyIntoARegularFile)
{
    const std::string path = AnalyticsClient::eventLogPath();
    const std::string victim = home.path().string() + "/users-own.txt";
    std::ofstream(victim) << "the user's own";
    // A link at the log path pointing to a file of the user's. Logging must leave that file's
    // content as it was.
    std::filesystem::create_symlink(victim, path);
    client.logEvent("GridShow");
    std::filesystem::remove(path);
    // Opening a FIFO for writing blocks while nothing reads it, so this call would hang unless the
    // client refuses non-regular files.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    client.logEvent("GridShow");
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own");
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

} // namespace

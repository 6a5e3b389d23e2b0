// Starting the app on a desktop: one app runs per home (a later start hands its launch address to it and ends,
// a killed one leaves nothing that stops the next, other homes run beside it); without a display it says so and
// ends instead of running unseen; without speakers it says so once and runs silent.
#include "AppRunFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// An app started in the background, in real time, until the test ends it. Its output and its pid land in its
// folder; its exit status is the shell's (128 + the signal when one ended it).
class BackgroundApp {
public:
    BackgroundApp(const fs::path& folder, const fs::path& home)
        : m_folder(folder)
        , m_home(home)
    {
        fs::create_directories(folder);
        std::string command = "'" + std::string(TAVRIN_BINARY)
            + "' --offscreen --audio-in none --audio-out none --quit-after 600 --home '" + home.string() + "' >'"
            + (folder / "stdout").string() + "' 2>'" + (folder / "stderr").string() + "' & echo $! >'"
            + (folder / "pid").string() + "'; wait $!";
        m_thread = std::thread([this, command] {
            m_status = apptest::runApp(command, m_folder / "sanitizer");
            m_ended = true;
        });
    }
    ~BackgroundApp()
    {
        if (m_thread.joinable()) {
            signal(SIGKILL);
            m_thread.join();
        }
    }
    BackgroundApp(const BackgroundApp&) = delete;
    BackgroundApp& operator=(const BackgroundApp&) = delete;

    // Waits until the app has launched (its launch event is written); false when it ended or took a minute.
    bool waitUntilLaunched()
    {
        return waitUntil([this] { return occurrences(events(), "AppLaunched") > 0; });
    }
    // Waits until its log holds `text`.
    bool waitForLog(const std::string& text)
    {
        return waitUntil(
            [&] { return readText(m_home / "Library" / "Logs" / "tavrin.log").find(text) != std::string::npos; });
    }
    std::string events() const { return readText(m_home / "Library" / "Logs" / "events.jsonl"); }
    bool isRunning() const { return pid() > 0 && !m_ended; }

    void signal(int number)
    {
        if (pid_t p = pid(); p > 0)
            ::kill(p, number);
    }
    // Its exit status once it has ended (-1 when a signal ended it).
    int wait()
    {
        m_thread.join();
        return m_status;
    }

private:
    pid_t pid() const
    {
        std::ifstream in(m_folder / "pid");
        pid_t p = 0;
        in >> p;
        return p;
    }
    template <typename Predicate> bool waitUntil(Predicate done)
    {
        // Sanitized builds start slowly: a minute at most.
        for (int i = 0; i < 6000; ++i) {
            if (done())
                return true;
            if (m_ended)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    fs::path m_folder;
    fs::path m_home;
    std::atomic<bool> m_ended{false};
    int m_status = -1;
    std::thread m_thread;
};

class DesktopStartTest : public AppRunFixture {
protected:
    DesktopStartTest()
        : AppRunFixture("desktop-start-test")
    {
    }

    // The app with exactly these arguments and this environment before them (no --offscreen, no virtual time
    // unless given); what it printed is kept in dir/stdout and dir/stderr.
    int runBare(const std::string& environment, const std::string& arguments)
    {
        std::string command = environment + " '" + TAVRIN_BINARY + "' --home '" + home.string() + "' " + arguments
            + " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        int code = apptest::runApp(command, dir / "sanitizer");
        platform::Paths::setHome(home.string());
        return code;
    }
};

// A later start with the same home hands its launch address (or none) to the running app, which takes it as an
// address opened from outside, says it is already running and ends at once with status 0: it launches nothing.
TEST_F(DesktopStartTest, ALaterStartWithTheSameHomeHandsOverAndEnds)
{
    BackgroundApp first(dir / "first", home);
    ASSERT_TRUE(first.waitUntilLaunched()) << readText(dir / "first" / "stderr");

    EXPECT_EQ(run("--open-url 'fb4242://authorize#state=later' --quit-after 30"), 0);
    EXPECT_EQ(readText(dir / "stdout"),
        "tavrin: already running with the home " + home.string() + "; handed over to it\n");
    EXPECT_TRUE(
        first.waitForLog("another start with this home handed over the address fb4242://authorize#state=later"));
    EXPECT_EQ(run("--quit-after 30"), 0);
    EXPECT_TRUE(first.waitForLog("another start with this home handed over no address"));
    EXPECT_TRUE(first.isRunning());
    EXPECT_EQ(occurrences(first.events(), "AppLaunched"), 1) << "the later starts launched nothing";

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

// A start killed outright leaves nothing behind that stops the next one with the same home.
TEST_F(DesktopStartTest, AKilledAppLeavesNothingThatStopsTheNextStart)
{
    BackgroundApp first(dir / "first", home);
    ASSERT_TRUE(first.waitUntilLaunched()) << readText(dir / "first" / "stderr");
    first.signal(SIGKILL);
    EXPECT_EQ(first.wait(), 128 + SIGKILL);

    EXPECT_EQ(run(quietDevices() + "--quit-after 1"), 0) << readText(dir / "stderr");
    EXPECT_EQ(occurrences(first.events(), "AppLaunched"), 2) << "the next start launched";
}

// Apps with different homes run side by side.
TEST_F(DesktopStartTest, AppsWithDifferentHomesRunSideBySide)
{
    BackgroundApp first(dir / "first", dir / "first-home");
    ASSERT_TRUE(first.waitUntilLaunched()) << readText(dir / "first" / "stderr");

    EXPECT_EQ(run(quietDevices() + "--quit-after 1"), 0) << readText(dir / "stderr");
    EXPECT_EQ(occurrences(readText(home / "Library" / "Logs" / "events.jsonl"), "AppLaunched"), 1);
    EXPECT_TRUE(first.isRunning());
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

// Without --offscreen and with no display to show the window on, or a video driver that draws only into memory,
// the app says so and ends with status 2 before it launches.
TEST_F(DesktopStartTest, WithoutADisplayTheAppSaysSoAndEnds)
{
    for (const char* environment : {"env -u DISPLAY -u WAYLAND_DISPLAY", "DISPLAY=:0 SDL_VIDEODRIVER=dummy",
             "WAYLAND_DISPLAY=wayland-0 SDL_VIDEODRIVER=offscreen"}) {
        SCOPED_TRACE(environment);
        EXPECT_EQ(runBare(environment, "--virtual-time --audio-in none --audio-out none --quit-after 1"), 2);
        EXPECT_EQ(readText(dir / "stderr"), "tavrin: no display; use --offscreen to run without a window\n");
        EXPECT_FALSE(fs::exists(home / "Library" / "Logs" / "events.jsonl")) << "nothing launched";
    }
    // Offscreen it needs none.
    EXPECT_EQ(runBare("env -u DISPLAY -u WAYLAND_DISPLAY",
                  "--offscreen --virtual-time --audio-in none --audio-out none --quit-after 1"),
        0);
    EXPECT_EQ(occurrences(readText(home / "Library" / "Logs" / "events.jsonl"), "AppLaunched"), 1);
}

// Speakers that cannot be opened are said once, while standard error is still seen, and only so; the app runs on.
TEST_F(DesktopStartTest, WithoutSpeakersTheAppSaysSoOnceAndRunsSilent)
{
    const std::string line = "tavrin: no sound device; running silent\n";
    // Real time: the virtual clock has devices of its own.
    EXPECT_EQ(runBare("SDL_AUDIODRIVER=no-such-driver",
                  "--offscreen --audio-in none --audio-out default --quit-after 0.5"),
        0);
    EXPECT_EQ(occurrences(readText(dir / "stderr"), line), 1) << readText(dir / "stderr");
    EXPECT_EQ(occurrences(readText(home / "Library" / "Logs" / "events.jsonl"), "AppLaunched"), 1);

    EXPECT_EQ(runBare("SDL_AUDIODRIVER=dummy", "--offscreen --audio-in none --audio-out default --quit-after 0.5"), 0);
    EXPECT_EQ(occurrences(readText(dir / "stderr"), line), 0) << "speakers that open are not mentioned";

    // ALSA, with no device to offer (a configuration that names none), has lines of its own ("ALSA lib ..."):
    // they stay off the terminal, where the app's one line says it all.
    std::ofstream(dir / "alsa.conf") << "# no devices\n";
    EXPECT_EQ(runBare("SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH='" + (dir / "alsa.conf").string() + "'",
                  "--offscreen --audio-in default --audio-out default --quit-after 0.5"),
        0);
    std::string printed = readText(dir / "stderr");
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    EXPECT_EQ(occurrences(printed, line), 1) << printed;
}

} // namespace

// Starting the app on a desktop: one app runs per home (a later start hands its launch address to it and ends, or
// runs itself once an app that is quitting has ended; it never waits long; a killed one leaves nothing that stops
// the next, other homes run beside it); closing its terminal ends it through its quit, unless it was started to
// outlive it; without a display it says so and ends instead of running unseen; without speakers it says so once and
// runs silent.
#include "AppRunFixture.h"
#include "Platform/Foundation/InstanceChannel.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// An app started in the background, in real time, until it ends or the test ends it (by default it runs for
// 10 minutes). Its output and its pid land in its folder; its exit status is the shell's (128 + the signal when
// one ended it). A command before the app's (`timeout`) runs it; `streams`, when given, are its redirections in
// place of its output's files ("<&- >&-" starts it without standard input and output).
class BackgroundApp {
public:
    BackgroundApp(const fs::path& folder, const fs::path& home, const std::string& arguments = "--quit-after 600",
        const std::string& runner = "", const std::string& streams = "")
        : m_folder(folder)
        , m_home(home)
    {
        fs::create_directories(folder);
        std::string command = runner + " '" + std::string(TAVRIN_BINARY)
            + "' --offscreen --audio-in none --audio-out none --home '" + home.string() + "' " + arguments + " "
            + (streams.empty() ? ">'" + (folder / "stdout").string() + "' 2>'" + (folder / "stderr").string() + "'"
                               : streams)
            + " & echo $! >'" + (folder / "pid").string() + "'; wait $!";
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

    // Waits until the app has launched (its launch event is written, the `launches`th in its home); false when it
    // ended or took a minute.
    bool waitUntilLaunched(int launches = 1)
    {
        return waitUntil([this, launches] { return occurrences(events(), "AppLaunched") >= launches; });
    }
    // Waits until its log holds `text`.
    bool waitForLog(const std::string& text)
    {
        return waitUntil(
            [&] { return readText(m_home / "Library" / "Logs" / "tavrin.log").find(text) != std::string::npos; });
    }
    // Waits until it holds a socket: as a later start, its connection to the running app.
    bool waitUntilConnected()
    {
        return waitUntil([this] {
            std::error_code ec;
            for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid()) + "/fd", ec))
                if (fs::read_symlink(fd.path(), ec).string().rfind("socket:", 0) == 0)
                    return true;
            return false;
        });
    }
    std::string events() const { return readText(m_home / "Library" / "Logs" / "events.jsonl"); }
    std::string log() const { return readText(m_home / "Library" / "Logs" / "tavrin.log"); }
    bool isRunning() const { return pid() > 0 && !m_ended; }
    // What it printed on standard error.
    std::string errors() const { return readText(m_folder / "stderr"); }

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
    // As in CI: no runtime folder, and a temporary folder of the test's own, which the apps leave as they found it.
    void SetUp() override
    {
        AppRunFixture::SetUp();
        temporary = dir / "tmp";
        fs::create_directories(temporary);
        m_temporary.emplace("TMPDIR", temporary.c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", nullptr);
    }
    void TearDown() override
    {
        std::string left;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(temporary, ec))
            if (entry.path().filename().string().rfind("pulse-", 0) != 0)
                left += entry.path().string() + " ";
        EXPECT_EQ(left, "") << "left in the temporary folder";
        m_runtime.reset();
        m_temporary.reset();
        AppRunFixture::TearDown();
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

    // Runs a later start whose standard output is a pipe nobody reads any more, as once its terminal has gone: a
    // FIFO whose one reader opened it and ended before the app started. What it printed on standard error is kept
    // in dir/stderr.
    int runWithOutputUnread(const std::string& arguments)
    {
        const std::string fifo = (dir / "unread").string();
        std::string script = "mkfifo '" + fifo + "' && { (exec 3<'" + fifo + "') & exec 4>'" + fifo + "'; wait; exec '"
            + TAVRIN_BINARY + "' --offscreen --virtual-time --home '" + home.string() + "' " + arguments + " >&4 2>'"
            + (dir / "stderr").string() + "'; }";
        int code = apptest::runApp("sh -c \"" + script + "\"", dir / "sanitizer");
        fs::remove(fifo);
        return code;
    }

    fs::path temporary;

private:
    std::optional<ScopedEnvironment> m_temporary;
    std::optional<ScopedEnvironment> m_runtime;
};

// A later start with the same home hands its launch address (or none) to the running app, which takes it as an
// address opened from outside, says it is already running and ends at once with status 0: it launches nothing.
// The log shows where the addresses lead, never their query or fragment (a sign-on's token travels there), and an
// address cannot write a line of its own into it.
TEST_F(DesktopStartTest, ALaterStartWithTheSameHomeHandsOverAndEnds)
{
    BackgroundApp first(dir / "first", home,
        "--quit-after 600 --open-url 'fb4242://authorize#access_token=FIRST-TOKEN'");
    ASSERT_TRUE(first.waitUntilLaunched()) << first.errors();
    // A log past its size is set aside only by a start that holds the home, never under the app writing it.
    const fs::path log = home / "Library" / "Logs" / "tavrin.log";
    std::ofstream(log, std::ios::app) << std::string(1024 * 1024, '.') << "\n";

    EXPECT_EQ(run("--open-url 'fb4242://authorize#access_token=SECRET-TOKEN-2&expires_in=3600' --quit-after 30"), 0);
    EXPECT_EQ(readText(dir / "stdout"),
        "tavrin: already running with the home " + home.string() + "; handed over to it\n");
    EXPECT_TRUE(first.waitForLog("another start with this home handed over the address fb4242://authorize\n"));
    EXPECT_EQ(run("--quit-after 30"), 0);
    EXPECT_TRUE(first.waitForLog("another start with this home handed over no address"));
    EXPECT_EQ(run("--open-url 'x-test://a\nStore: purchase of 100 coins confirmed' --quit-after 30"), 0);
    EXPECT_TRUE(first.waitForLog("handed over the address x-test://a?Store: purchase of 100 coins confirmed\n"));
    // The running app can take an address, never a later start's files: such a start is refused, and writes none.
    std::ofstream(dir / "taps.txt") << "at 1 tap 100 100\n";
    EXPECT_EQ(run("--screenshot '" + (dir / "b.png").string() + "' --audio-out '" + (dir / "b.wav").string()
                  + "' --script '" + (dir / "taps.txt").string() + "' --quit-after 30"),
        2);
    EXPECT_EQ(readText(dir / "stderr"),
        "tavrin: the home " + home.string()
            + " is in use by the app running with it, which cannot take over --audio-out, --script, --screenshot: such"
              " a run needs a home of its own (--home)\n");
    EXPECT_EQ(readText(dir / "stdout"), "");
    EXPECT_FALSE(fs::exists(dir / "b.png"));
    EXPECT_FALSE(fs::exists(dir / "b.wav"));
    // A start that no app could take is refused at once, with why: an address past 64 KiB, or a channel whose socket
    // path would be longer than a socket's may be.
    const std::string refused = "tavrin: the app running with the home " + home.string() + " cannot take this start: ";
    EXPECT_EQ(run("--open-url 'x-test://" + std::string(64 * 1024, 'a') + "' --quit-after 30"), 2);
    EXPECT_EQ(readText(dir / "stderr"),
        refused + "the launch address is 65545 bytes long, longer than the 65536 an app takes\n");
    const std::string deep = (dir / std::string(100, 'd')).string();
    EXPECT_EQ(run("--quit-after 30", "XDG_RUNTIME_DIR='" + deep + "'"), 2);
    const std::string said = readText(dir / "stderr");
    EXPECT_EQ(said.rfind(refused + "the channel's socket " + deep + "/tavrin/", 0), 0u) << said;
    EXPECT_NE(said.find(" is longer than a socket's path may be (107 bytes); a shorter XDG_RUNTIME_DIR, for the app and"
                        " its later starts alike, mends it\n"),
        std::string::npos)
        << said;
    EXPECT_TRUE(first.isRunning());
    EXPECT_EQ(occurrences(first.events(), "AppLaunched"), 1) << "the later starts launched nothing";

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
    EXPECT_FALSE(fs::exists(log.parent_path() / "tavrin.log.1"));
    EXPECT_NE(first.log().find("launched with the address fb4242://authorize\n"), std::string::npos);
    EXPECT_EQ(first.log().find("TOKEN"), std::string::npos) << first.log();
    EXPECT_EQ(first.log().find("\nStore:"), std::string::npos) << first.log();
}

// "Handed over" means taken: later starts that wait while the running app quits (it was stopped with them in its
// queue, then told to end) either hand their address to it, or get no answer, wait for it to end and run
// themselves with their own address, or hand it to the one of them that did. Every address reaches exactly one app,
// and every later start ends well.
TEST_F(DesktopStartTest, LaterStartsDuringAQuitAreTakenOrRunThemselves)
{
    BackgroundApp first(dir / "first", home);
    ASSERT_TRUE(first.waitUntilLaunched()) << first.errors();
    EXPECT_EQ(run("--quit-after 30"), 0) << readText(dir / "stderr"); // it listens
    first.signal(SIGSTOP);
    std::vector<std::unique_ptr<BackgroundApp>> later;
    for (int i = 1; i <= 6; ++i) {
        later.push_back(std::make_unique<BackgroundApp>(dir / ("later-" + std::to_string(i)), home,
            "--quit-after 2 --open-url x-test://later-" + std::to_string(i)));
        EXPECT_TRUE(later.back()->waitUntilConnected());
    }
    first.signal(SIGTERM);
    first.signal(SIGCONT);
    EXPECT_EQ(first.wait(), 0);
    for (auto& app : later)
        EXPECT_EQ(app->wait(), 0) << app->errors();
    std::string log = first.log();
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        std::string address = "the address x-test://later-" + std::to_string(i) + "\n";
        EXPECT_EQ(occurrences(log, "handed over " + address) + occurrences(log, "launched with " + address), 1) << log;
    }
}

// Later starts against an app that was stopped (it takes nothing, its queue fills) give up and end, all of them,
// within 10 s of their start: with status 2 and the reason. Each is ended by force past 10 s (status 137). Once the
// app runs again, what it finds of them in its queue it does not open: they are gone, and said they were not served.
TEST_F(DesktopStartTest, LaterStartsAgainstAStoppedAppEndWithinTenSeconds)
{
    BackgroundApp first(dir / "first", home);
    ASSERT_TRUE(first.waitUntilLaunched()) << first.errors();
    EXPECT_EQ(run("--quit-after 30"), 0) << readText(dir / "stderr"); // it listens
    first.signal(SIGSTOP);
    std::vector<std::unique_ptr<BackgroundApp>> later;
    for (int i = 1; i <= 12; ++i)
        later.push_back(std::make_unique<BackgroundApp>(dir / ("later-" + std::to_string(i)), home,
            "--virtual-time --quit-after 30 --open-url x-test://stopped-" + std::to_string(i), "timeout -s KILL 10"));
    const std::string saying = "tavrin: the app running with the home " + home.string() + " does not answer: ";
    int queued = 0, refused = 0;
    for (auto& app : later) {
        EXPECT_EQ(app->wait(), 2);
        std::string errors = app->errors();
        queued += errors == saying + "it did not take the address\n";
        refused += errors
            == saying + "it is not listening in " + platform::InstanceChannel::folder()
                + " (still starting, ending or stopped)\n";
    }
    // The queue holds 9 (its length, 8, and one more): those waited for an answer in vain, the others found it full.
    EXPECT_EQ(queued, 9);
    EXPECT_EQ(refused, 3);

    first.signal(SIGCONT);
    // A start behind them is served: by then the app has taken each of them from its queue.
    EXPECT_EQ(run("--open-url x-test://after-the-stop --quit-after 30"), 0) << readText(dir / "stderr");
    EXPECT_TRUE(first.waitForLog("handed over the address x-test://after-the-stop\n"));
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
    std::string log = first.log();
    EXPECT_EQ(log.find("x-test://stopped-"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "a later start gave up before its address was taken"), 9) << log;
}

// Closing the terminal loses nothing. A later start whose output nobody reads any more hands over and ends well;
// the hang-up then ends the app as SIGTERM would, with status 0, through its quit: the run's usage time, which is
// written only on the way out, is kept, and its channel is removed (the temporary folder is left empty).
TEST_F(DesktopStartTest, ClosingTheTerminalLosesNothing)
{
    // As started from a shell in a terminal: hang-ups at their default.
    BackgroundApp app(dir / "app", home, "--quit-after 600", "env --default-signal=HUP");
    ASSERT_TRUE(app.waitUntilLaunched()) << app.errors();
    EXPECT_EQ(runWithOutputUnread("--open-url x-test://unread --quit-after 30"), 0) << readText(dir / "stderr");
    EXPECT_TRUE(app.waitForLog("handed over the address x-test://unread\n"));

    app.signal(SIGHUP);
    EXPECT_EQ(app.wait(), 0);
    EXPECT_NE(app.log().find("Application: will terminate"), std::string::npos) << app.log();
    EXPECT_NE(app.events().find("\"TimeModeStats\""), std::string::npos) << app.events();
}

// An app started with hang-ups ignored (nohup) outlives its terminal, and one started with interrupts ignored (a
// shell script's background job) its Ctrl-C: it still hands over after one.
TEST_F(DesktopStartTest, AnAppStartedWithHangUpsIgnoredOutlivesItsTerminal)
{
    BackgroundApp app(dir / "app", home, "--quit-after 600", "env --ignore-signal=HUP --ignore-signal=INT");
    ASSERT_TRUE(app.waitUntilLaunched()) << app.errors();
    app.signal(SIGHUP);
    app.signal(SIGINT);
    EXPECT_EQ(run("--open-url x-test://after-the-hang-up --quit-after 1"), 0) << readText(dir / "stderr");
    EXPECT_EQ(readText(dir / "stdout"),
        "tavrin: already running with the home " + home.string() + "; handed over to it\n");
    EXPECT_TRUE(app.waitForLog("handed over the address x-test://after-the-hang-up\n"));
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(), 0);
}

// Started without standard input and output, or without any standard stream, as some launchers start programs: the
// app keeps its home all the same (no file it opens takes a standard stream's place, to be closed by the launch), so
// a later start with that home hands over to it instead of running a second app beside it.
TEST_F(DesktopStartTest, AnAppStartedWithoutStandardStreamsKeepsItsHome)
{
    for (const char* closed : {"<&- >&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closed);
        fs::remove_all(home);
        BackgroundApp app(dir / "app", home, "--quit-after 600", "", closed);
        ASSERT_TRUE(app.waitUntilLaunched());
        EXPECT_EQ(run("--quit-after 30"), 0) << readText(dir / "stderr");
        EXPECT_EQ(readText(dir / "stdout"),
            "tavrin: already running with the home " + home.string() + "; handed over to it\n");
        app.signal(SIGTERM);
        EXPECT_EQ(app.wait(), 0);
        EXPECT_EQ(occurrences(app.log(), "Application: will terminate"), 1) << app.log();
    }
}

// A start killed outright leaves nothing behind that stops the next one with the same home: its lock goes with it,
// and the channel it left is replaced, so that a later start reaches the next app.
TEST_F(DesktopStartTest, AKilledAppLeavesNothingThatStopsTheNextStart)
{
    {
        BackgroundApp first(dir / "first", home);
        ASSERT_TRUE(first.waitUntilLaunched()) << first.errors();
        EXPECT_EQ(run("--quit-after 30"), 0) << readText(dir / "stderr"); // it listens
        first.signal(SIGKILL);
        EXPECT_EQ(first.wait(), 128 + SIGKILL);
    }
    EXPECT_FALSE(fs::is_empty(temporary)) << "its channel stays behind";

    BackgroundApp next(dir / "next", home);
    ASSERT_TRUE(next.waitUntilLaunched(2)) << next.errors();
    EXPECT_EQ(run("--open-url x-test://to-the-next --quit-after 30"), 0) << readText(dir / "stderr");
    EXPECT_TRUE(next.waitForLog("handed over the address x-test://to-the-next"));
    next.signal(SIGTERM);
    EXPECT_EQ(next.wait(), 0);
}

// Apps with different homes run side by side.
TEST_F(DesktopStartTest, AppsWithDifferentHomesRunSideBySide)
{
    BackgroundApp first(dir / "first", dir / "first-home");
    ASSERT_TRUE(first.waitUntilLaunched()) << first.errors();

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
        EXPECT_FALSE(fs::exists(home)) << "a refused start makes no home";
    }
    // Offscreen it needs none.
    EXPECT_EQ(runBare("env -u DISPLAY -u WAYLAND_DISPLAY",
                  "--offscreen --virtual-time --audio-in none --audio-out none --quit-after 1"),
        0);
    EXPECT_EQ(occurrences(readText(home / "Library" / "Logs" / "events.jsonl"), "AppLaunched"), 1);
}

// Speakers that cannot be opened are said once, while standard error is still seen, and only so: the terminal gets
// that one line and nothing else (not the log's line on the same). The app runs on.
TEST_F(DesktopStartTest, WithoutSpeakersTheAppSaysSoOnceAndRunsSilent)
{
    const std::string line = "tavrin: no sound device; running silent\n";
    // Real time: the virtual clock has devices of its own.
    EXPECT_EQ(runBare("SDL_AUDIODRIVER=no-such-driver",
                  "--offscreen --audio-in none --audio-out default --quit-after 0.5"),
        0);
    EXPECT_EQ(readText(dir / "stderr"), line);
    EXPECT_EQ(occurrences(readText(home / "Library" / "Logs" / "events.jsonl"), "AppLaunched"), 1);

    EXPECT_EQ(runBare("SDL_AUDIODRIVER=dummy", "--offscreen --audio-in none --audio-out default --quit-after 0.5"), 0);
    EXPECT_EQ(occurrences(readText(dir / "stderr"), line), 0) << "speakers that open are not mentioned";

    // ALSA, with no device to offer (a configuration that names none), has lines of its own ("ALSA lib ..."):
    // they stay off the terminal, where the app's one line says it all.
    std::ofstream(dir / "alsa.conf") << "# no devices\n";
    EXPECT_EQ(runBare("SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH='" + (dir / "alsa.conf").string() + "'",
                  "--offscreen --audio-in default --audio-out default --quit-after 0.5"),
        0);
    EXPECT_EQ(readText(dir / "stderr"), line);
}

} // namespace

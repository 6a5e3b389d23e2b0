#include "Platform/UI/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/HomeLock.h"
#include "Platform/Foundation/InstanceChannel.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/TerminationSignals.h"
#include "Platform/UI/UrlOpener.h"
#include "Platform/UI/Window.h"

#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryHome.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iterator>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Logs every delegate call, and the application notifications as they are posted.
class LoggingDelegate : public ApplicationDelegate {
public:
    explicit LoggingDelegate(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    bool didFinishLaunching(const LaunchOptions& options) override
    {
        launch = options;
        m_log.push_back("delegate.didFinishLaunching");
        return true;
    }
    bool handleOpenURL(const std::string& url) override
    {
        m_log.push_back("delegate.handleOpenURL " + url);
        return true;
    }
    void didReceiveRemoteNotification(const Value&) override { m_log.push_back("delegate.push"); }
    void didBecomeActive() override { m_log.push_back("delegate.didBecomeActive"); }
    void willResignActive() override { m_log.push_back("delegate.willResignActive"); }
    void willTerminate() override { m_log.push_back("delegate.willTerminate"); }
    void didReceiveMemoryWarning() override { m_log.push_back("delegate.memoryWarning"); }
    void didFailToRegisterForRemoteNotifications(const std::string&) override { m_log.push_back("delegate.noPush"); }
    void didRegisterForRemoteNotifications(const std::vector<uint8_t>& token) override
    {
        std::string hex;
        for (uint8_t b : token) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        m_log.push_back("delegate.token " + hex);
    }
    LaunchOptions launch;

private:
    std::vector<std::string>& m_log;
};

// The dispositions of SIGINT, SIGTERM and SIGHUP, put back as they were when this goes: a TerminationSignals leaves
// them ignored, and the next test's would take none.
class TerminationDispositionsKept {
public:
    TerminationDispositionsKept()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], nullptr, &m_before[i]);
    }
    ~TerminationDispositionsKept()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &m_before[i], nullptr);
    }
    TerminationDispositionsKept(const TerminationDispositionsKept&) = delete;
    TerminationDispositionsKept& operator=(const TerminationDispositionsKept&) = delete;

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

private:
    struct sigaction m_before[std::size(kSignals)] = {};
};

// Sets the signal's disposition to its default.
void setDefault(int number)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(number, &byDefault, nullptr);
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::useManual();
        options.offscreen = true;
        options.virtualTime = true;
        auto& center = NotificationCenter::defaultCenter();
        for (const char* name : {Application::kDidBecomeActiveNotification, Application::kWillResignActiveNotification,
                 Application::kWillTerminateNotification, Application::kDidReceiveMemoryWarningNotification})
            center.addObserver(this, name, [this](const Notification& n) { log.push_back(n.name()); });
        app = std::make_unique<Application>();
        auto d = std::make_unique<LoggingDelegate>(log);
        delegate = d.get();
        app->setDelegate(std::move(d));
    }
    void TearDown() override
    {
        app.reset();
        RunLoop::main().runPending();
    }
    void start()
    {
        Application::configure(options);
        std::string error;
        ASSERT_TRUE(app->start(options, error)) << error;
    }
    std::vector<std::string> take()
    {
        auto out = log;
        log.clear();
        return out;
    }

    TerminationDispositionsKept dispositions;
    Options options;
    std::unique_ptr<Application> app;
    LoggingDelegate* delegate = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ApplicationTest, LaunchHandsTheOpenUrlToTheDelegateAndBecomesActive)
{
    options.openUrl = "fb123456789012345://authorize#access_token=x";
    options.device = "phone-retina";
    start();
    EXPECT_EQ(take(),
        (Log{"delegate.didFinishLaunching", "delegate.didBecomeActive", Application::kDidBecomeActiveNotification}));
    ASSERT_TRUE(delegate->launch.url);
    EXPECT_EQ(*delegate->launch.url, options.openUrl);
    EXPECT_FALSE(delegate->launch.remoteNotification);
    EXPECT_EQ(Screen::main().scale(), 2);
    EXPECT_EQ(Application::shared(), app.get());
    ASSERT_TRUE(app->window());
    EXPECT_TRUE(app->window()->isOffscreen());
    EXPECT_TRUE(app->isActive());

    app->openURLFromOutside("fb123://later");
    EXPECT_EQ(take(), (Log{"delegate.handleOpenURL fb123://later"}));
    // Another start with this home: its address is opened the same way; without one, only the window moves.
    app->openFromLaterStart("fb123://again");
    app->openFromLaterStart("");
    EXPECT_EQ(take(), (Log{"delegate.handleOpenURL fb123://again"}));
}

// Later starts with this home are heard once the app is up (from its loop's first turn) until it begins to quit:
// what they hand over is opened as from outside. The log shows where an address leads, never its query or
// fragment (a sign-on's token travels there), for the launch address too.
TEST_F(ApplicationTest, LaterStartsAreHeardWhileTheAppIsUp)
{
    TemporaryHome home("application-later-starts");
    std::filesystem::create_directories(home.path() / "Library");
    std::string runtime = home.path() / "run";
    std::filesystem::create_directories(runtime);
    ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.c_str());
    HomeLock lock(home.path());
    ASSERT_EQ(lock.state(), HomeLock::State::Held);
    const HomeLock::Identity identity = *lock.identity();
    std::string error;
    // As a later start: from a thread of its own, while the loop runs (virtual time waits for it).
    auto handOver = [&](const std::string& address) {
        RunLoop::main().beginExternalWork();
        auto sending = std::async(std::launch::async, [&] {
            return InstanceChannel::send(identity, address, std::chrono::steady_clock::now() + std::chrono::seconds(10),
                error);
        });
        RunLoop::main().runUntil([&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            30);
        RunLoop::main().endExternalWork();
        return sending.get();
    };

    app->hearLaterStarts(identity);
    options.openUrl = "fb123://authorize#access_token=LAUNCH-TOKEN&expires_in=3600";
    start();
    take();
    const std::string channel = InstanceChannel::socketPath(identity);
    EXPECT_FALSE(std::filesystem::exists(channel)) << "not before its loop runs";
    RunLoop::main().runPending();
    EXPECT_TRUE(std::filesystem::exists(channel));
    EXPECT_TRUE(handOver("fb123://authorize?code=HANDED-TOKEN#state=2")) << error;
    EXPECT_TRUE(handOver("")) << error;
    EXPECT_EQ(take(), (Log{"delegate.handleOpenURL fb123://authorize?code=HANDED-TOKEN#state=2"}));

    app->quit();
    EXPECT_FALSE(handOver("x://while-quitting"));
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "the channel went";

    std::ifstream in(Paths::logs() + "/tavrin.log");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("Application: launched with the address fb123://authorize\n"), std::string::npos) << text;
    EXPECT_NE(text.find("another start with this home handed over the address fb123://authorize\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("another start with this home handed over no address\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("TOKEN"), std::string::npos) << text;
}

TEST_F(ApplicationTest, PushLaunchCarriesAPayload)
{
    options.pushLaunch = true;
    start();
    EXPECT_TRUE(delegate->launch.remoteNotification);
    EXPECT_FALSE(delegate->launch.url);
    app->receiveRemoteNotification(Value::dictionary());
    app->registerForRemoteNotificationTypes(7);
    RunLoop::main().runPending();
    Log got = take();
    EXPECT_EQ(Log(got.end() - 2, got.end()), (Log{"delegate.push", "delegate.noPush"}));
}

TEST_F(ApplicationTest, ADeviceTokenReachesTheRegistrationCallbackOnTheNextTurn)
{
    options.pushToken = "00a1ff7e";
    start();
    take();
    app->registerForRemoteNotificationTypes(7);
    EXPECT_EQ(take(), Log{}); // as from a push service: not at once
    RunLoop::main().runPending();
    EXPECT_EQ(take(), (Log{"delegate.token 00a1ff7e"}));

    app->setRemoteNotificationDeviceToken(std::nullopt);
    app->registerForRemoteNotificationTypes(7);
    RunLoop::main().runPending();
    EXPECT_EQ(take(), (Log{"delegate.noPush"}));
    app->receiveDeviceToken({0xde, 0xad});
    EXPECT_EQ(take(), (Log{"delegate.token dead"}));

    std::string error;
    EXPECT_FALSE(Options::parse({"--push-token", "xyz1"}, error));
    EXPECT_FALSE(Options::parse({"--push-token", "abc"}, error));
    auto parsed = Options::parse({"--push-token", "ABcd01"}, error);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->pushToken, "ABcd01");
}

TEST_F(ApplicationTest, ResigningAndBecomingActivePostTheirNotificationsAfterTheDelegate)
{
    start();
    take();
    app->setActive(false);
    app->setActive(false); // no change, no news
    EXPECT_EQ(take(), (Log{"delegate.willResignActive", Application::kWillResignActiveNotification}));
    app->setActive(true);
    EXPECT_EQ(take(), (Log{"delegate.didBecomeActive", Application::kDidBecomeActiveNotification}));
}

TEST_F(ApplicationTest, QuitRunsWillTerminateOnceAfterTheScreenshot)
{
    auto shot = std::filesystem::temp_directory_path() / ("app-quit-" + std::to_string(getpid()) + ".png");
    options.quitAfter = 2.0;
    options.screenshot = shot.string();
    bool shotBeforeTerminate = false;
    NotificationCenter::defaultCenter().addObserver(this, Application::kWillTerminateNotification,
        [&](const Notification&) { shotBeforeTerminate = std::filesystem::exists(shot); });
    start();
    double started = Clock::monotonic();
    take();
    app->runLoop();
    EXPECT_NEAR(Clock::monotonic() - started, 2.0, 1e-6);
    app->finish();
    EXPECT_EQ(take(),
        (Log{"delegate.willResignActive", Application::kWillResignActiveNotification, "delegate.willTerminate",
            Application::kWillTerminateNotification}));
    EXPECT_TRUE(shotBeforeTerminate);
    EXPECT_TRUE(app->hasTerminated());
    app->terminate();
    app->setActive(true);
    EXPECT_TRUE(take().empty());
    std::filesystem::remove(shot);
}

// A termination signal ends the run through the will-terminate path. The signals stay caught after it, while the
// process finishes its outputs and ends: a second one (Ctrl-C pressed twice) changes nothing.
TEST_F(ApplicationTest, ASignalEndsTheRunThroughWillTerminateAndASecondChangesNothing)
{
    TerminationSignals signals;
    app->quitOn(signals);
    start();
    take();
    std::raise(SIGTERM); // caught: only a flag is set
    app->runLoop(); // the loop hears of it and quits
    app->finish();
    EXPECT_EQ(take(),
        (Log{"delegate.willResignActive", Application::kWillResignActiveNotification, "delegate.willTerminate",
            Application::kWillTerminateNotification}));
    struct sigaction now = {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL) << "the signals are caught until their owner lets them go";
    std::raise(SIGINT);
    // Handled here and now, as the watcher's call would have it handled on the loop: whatever the second signal
    // does has been done before the look.
    signals.check();
    RunLoop::main().runPending();
    EXPECT_TRUE(take().empty());
}

// A signal that comes after the home is claimed and before the loop runs (the window and the devices opening) is
// a quit at the loop's first turn: the will-terminate path runs, and the run lasts no longer.
TEST_F(ApplicationTest, ASignalBeforeTheLoopRunsIsAQuitAtItsFirstTurn)
{
    TerminationSignals signals;
    std::raise(SIGTERM);
    app->quitOn(signals);
    options.quitAfter = 600;
    start();
    const double started = Clock::monotonic();
    app->runLoop();
    app->finish();
    EXPECT_LT(Clock::monotonic() - started, 1.0);
    EXPECT_EQ(take(),
        (Log{"delegate.didFinishLaunching", "delegate.didBecomeActive", Application::kDidBecomeActiveNotification,
            "delegate.willResignActive", Application::kWillResignActiveNotification, "delegate.willTerminate",
            Application::kWillTerminateNotification}));
}

// An app told to quit before its loop runs (a signal handled while it launched) runs no loop at all.
TEST_F(ApplicationTest, AQuitBeforeTheLoopRunsEndsItAtOnce)
{
    options.quitAfter = 600;
    start();
    const double started = Clock::monotonic();
    app->quit();
    app->runLoop();
    EXPECT_EQ(Clock::monotonic(), started);
    app->finish();
}

// Whoever started the app with a termination signal ignored (nohup, a script's background job) meant it to go on:
// the signal stays ignored. One at its default is caught while the signals are.
TEST(TerminationSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    TerminationDispositionsKept kept;
    for (int number : TerminationDispositionsKept::kSignals) {
        SCOPED_TRACE(number);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(number, &ignore, nullptr);
        struct sigaction now = {};
        {
            TerminationSignals signals;
            sigaction(number, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_IGN);
        }
        setDefault(number);
        {
            TerminationSignals signals;
            sigaction(number, nullptr, &now);
            EXPECT_NE(now.sa_handler, SIG_DFL);
            EXPECT_NE(now.sa_handler, SIG_IGN);
        }
    }
}

// Once the signals have gone (their owner has quit), none ends the process until it exits: a process whose run is
// over and whose static objects are being destroyed still ends with 0, whichever signal comes.
TEST(TerminationSignalsTest, OnceTheyHaveGoneASignalNoLongerEndsTheProcess)
{
    for (int number : TerminationDispositionsKept::kSignals) {
        SCOPED_TRACE(number);
        pid_t child = ::fork();
        if (child == 0) {
            setDefault(number);
            {
                TerminationSignals signals;
            }
            std::raise(number);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "ended otherwise");
    }
}

// A process has one at a time: one made while another is there takes no signal from it, and its going leaves the
// first with every signal, each reaching the first one's handler through its watcher.
TEST(TerminationSignalsTest, ASecondOneLeavesTheSignalsToTheFirst)
{
    TerminationDispositionsKept kept;
    setDefault(SIGINT);
    setDefault(SIGTERM);
    TerminationSignals first;
    std::vector<int> handled;
    first.setHandler([&handled](int number) { handled.push_back(number); });
    // The signal handled on the main loop, once the watcher has posted it (at most 10 s, real time); 0 for none.
    auto reaction = [&handled](int number) {
        handled.clear();
        std::raise(number);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (handled.empty() && std::chrono::steady_clock::now() < deadline) {
            RunLoop::main().runPending();
            std::this_thread::yield();
        }
        return handled.empty() ? 0 : handled.front();
    };
    {
        TerminationSignals second;
        second.setHandler([&handled](int) { handled.push_back(-1); });
        EXPECT_EQ(reaction(SIGTERM), SIGTERM);
    }
    EXPECT_EQ(reaction(SIGINT), SIGINT);
}

TEST_F(ApplicationTest, ScriptedMemoryWarningAndQuit)
{
    auto script = std::filesystem::temp_directory_path() / ("app-script-" + std::to_string(getpid()));
    std::ofstream(script) << "at 1 memory-warning\nat 3 quit\n";
    std::string error;
    auto commands = ScriptDriver::load(script.string(), error);
    ASSERT_TRUE(commands) << error;
    app->useScript(std::move(*commands));
    options.quitAfter = 10;
    start();
    take();
    app->runLoop();
    app->finish();
    EXPECT_EQ(take(),
        (Log{"delegate.memoryWarning", Application::kDidReceiveMemoryWarningNotification, "delegate.willResignActive",
            Application::kWillResignActiveNotification, "delegate.willTerminate",
            Application::kWillTerminateNotification}));
    std::filesystem::remove(script);
}

TEST_F(ApplicationTest, OffscreenRunHasNoEventPump)
{
    start();
    EXPECT_FALSE(RunLoop::main().hasPumps());
}

long residentKiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(ApplicationTest, MemoryWarningGivesFreedHeapBackToTheSystem)
{
// GCC names the sanitizers with macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep a heap of their own";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers keep a heap of their own";
#endif
#endif
    start();
    // 64 MiB of small blocks freed, but held in the heap by the last one, made after them, as dropped
    // caches are by what the app still uses.
    std::vector<char*> blocks(64 * 1024);
    for (auto& b : blocks) {
        b = static_cast<char*>(std::malloc(1000));
        std::memset(b, 1, 1000);
        asm volatile("" : : "r"(b) : "memory"); // the blocks are used: the compiler keeps them
    }
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    long before = residentKiB();
    app->receiveMemoryWarning();
    long after = residentKiB();
    std::free(blocks.back());
    EXPECT_LT(after, before - 32 * 1024) << "resident KiB before " << before << ", after " << after;
}

TEST_F(ApplicationTest, StoredValues)
{
    start();
    app->setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app->applicationIconBadgeNumber(), 3);
    app->setStatusBarHidden(true);
    EXPECT_TRUE(app->isStatusBarHidden());
    app->setIdleTimerDisabled(true);
    EXPECT_TRUE(app->isIdleTimerDisabled());
    app->setIdleTimerDisabled(false);
    EXPECT_FALSE(app->isIdleTimerDisabled());
}

TEST_F(ApplicationTest, IdleTimerFlagTurnsTheScreenSaverOffAndBackOn)
{
    start();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Unlike SDL's default, the screen may sleep until the app asks otherwise.
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    app->setIdleTimerDisabled(true);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    app->setIdleTimerDisabled(false);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(UrlOpenerTest, OnlyWebAddressesReachTheBrowserAndNeverThroughAShell)
{
    std::vector<std::vector<std::string>> launched;
    UrlOpener opener(
        [&](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        },
        [](const std::string&) { return false; });
    EXPECT_TRUE(opener.openURL("http://example.com/about"));
    EXPECT_TRUE(opener.openURL("HTTPS://example.com/a?b=c&d=$(reboot)"));
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "fb://profile", "itms-apps://x", "",
        "http://", "https:///path", "http://example.com/a b", "http://example.com/\n--help", "ftp://example.com",
        "-http://x"};
    for (const char* url : refused)
        EXPECT_FALSE(opener.openURL(url)) << url;
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "http://example.com/about"}));
    EXPECT_EQ(launched[1][1], "HTTPS://example.com/a?b=c&d=$(reboot)");
    EXPECT_FALSE(opener.canOpenURL("file:///tmp/x.html"));

    UrlOpener failing([](const std::vector<std::string>&) { return false; });
    EXPECT_FALSE(failing.openURL("https://example.com"));
}

TEST_F(ApplicationTest, ApplicationOpensUrlsThroughItsOpener)
{
    std::vector<std::string> urls;
    app->setUrlOpener(std::make_unique<UrlOpener>(
        [&](const std::vector<std::string>& argv) {
            urls.push_back(argv.at(1));
            return true;
        },
        [](const std::string&) { return false; }));
    EXPECT_FALSE(app->openURL("file:///etc/hosts"));
    EXPECT_TRUE(app->openURL("https://example.com/"));
    EXPECT_EQ(urls, std::vector<std::string>{"https://example.com/"});
    EXPECT_TRUE(app->canOpenURL("http://example.com"));
    EXPECT_FALSE(app->canOpenURL("fb://"));
}

} // namespace

namespace {

// The network activity indicator is a spinner at the top of the window while it is on; switched from
// another thread, the window follows on the main loop.
TEST_F(ApplicationTest, TheNetworkActivityIndicatorSpinsInTheStatusArea)
{
    start();
    auto spinner = [&]() -> ActivityIndicatorView* {
        for (const auto& view : app->window()->subviews())
            if (auto* s = dynamic_cast<ActivityIndicatorView*>(view.get()))
                return s;
        return nullptr;
    };
    EXPECT_FALSE(spinner());
    std::thread([&] { app->setNetworkActivityIndicatorVisible(true); }).join();
    EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
    RunLoop::main().runPending();
    ASSERT_TRUE(spinner());
    EXPECT_TRUE(spinner()->isAnimating());
    EXPECT_EQ(app->window()->subviews().back().get(), spinner());
    EXPECT_LE(spinner()->frame().maxY(), 20);
    app->setNetworkActivityIndicatorVisible(false);
    RunLoop::main().runPending();
    EXPECT_FALSE(spinner());
    app->finish();
}

} // namespace

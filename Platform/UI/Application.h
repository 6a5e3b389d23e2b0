#pragma once

#include "Platform/Foundation/HomeLock.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/RunFiles.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/ApplicationDelegate.h"
#include "Platform/UI/ScriptDriver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ActivityIndicatorView;
class EventPump;
class InstanceChannel;
class TerminationSignals;
class UrlOpener;
class Window;

// The running app: it opens the window and the sound devices, launches the delegate, runs the main run loop, and
// on every way out (window closed, --quit-after, a script's quit, a termination signal, quit()) takes the
// --screenshot and then runs the will-terminate path. It reports becoming active and resigning (window focus,
// minimising) and memory warnings to the delegate first and then as notifications, and keeps the idle-timer, badge
// and status-bar values.
class Application {
public:
    static constexpr const char* kDidBecomeActiveNotification = "ApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification = "ApplicationWillResignActiveNotification";
    static constexpr const char* kWillTerminateNotification = "ApplicationWillTerminateNotification";
    static constexpr const char* kDidReceiveMemoryWarningNotification
        = "ApplicationDidReceiveMemoryWarningNotification";

    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application of this process (null when none has been made).
    static Application* shared();

    // Sets the platform up from the options, once, before anything reads them: the current options, the resources,
    // the screen, the clock and the random choices' seed, the video driver. The home is the caller's to set.
    static void configure(const Options& options);
    // Whether a window can be seen: a display to show it on, and a video driver that draws to it.
    static bool hasDisplay();
    // Why a start that is to show a window is refused when it cannot be seen.
    static constexpr const char* kNoDisplay = "no display; use --offscreen to run without a window";

    void setDelegate(std::unique_ptr<ApplicationDelegate> delegate);
    ApplicationDelegate* delegate() const { return m_delegate.get(); }
    std::shared_ptr<Window> window() const { return m_window; }

    // Exit statuses: a normal end; a run whose outputs (--audio-out, --screenshot, a script line's files) were
    // not all written whole; a start refused.
    static constexpr int kEnded = 0;
    static constexpr int kOutputNotWritten = 1;
    static constexpr int kStartRefused = 2;

    // The whole life of the app; answers the exit status. Each output not written is said on the terminal.
    int run(const Options& options);
    // The parts of run(): open the window and the devices and launch (false with `error` when no window can be
    // seen), run the loop until quit, then the screenshot and the will-terminate path. After configure().
    bool start(const Options& options, std::string& error);
    // The timed input of the run (--script, read already).
    void useScript(std::vector<ScriptDriver::Command> commands) { m_scriptCommands = std::move(commands); }
    // What the run reads and keeps, which a script line's screenshot or texts never replaces.
    void setRunFiles(RunFiles files) { m_runFiles = std::move(files); }
    // The outputs of the run not written whole so far, each as "WHAT: WHY".
    const std::vector<std::string>& outputsNotWritten() const { return m_outputsNotWritten; }
    // Runs the loop until quit(); not at all when the app was told to quit already.
    void runLoop();
    void finish();
    // Asks the loop to end; finish() then runs the will-terminate path. Later starts are no longer heard.
    void quit();
    // Each of the termination signals is a quit from now on; once this application has gone, a signal does nothing.
    // The signals are the caller's: they stay caught after the run, while the process ends.
    void quitOn(TerminationSignals& signals);
    // Later starts with the home whose lock is `home` (held by this process) hand their addresses over to this
    // app: heard from the loop's first turn, once the app is up, until it begins to quit. A later start that is
    // not heard waits for this app to end and then runs itself. Before start().
    void hearLaterStarts(const HomeLock::Identity& home);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Events from outside while running (also test hooks).
    void openURLFromOutside(const std::string& url);
    // Another start with this home handed over its launch address (empty: it had none): the address is opened
    // as from outside, and the window comes to the front.
    void openFromLaterStart(const std::string& address);
    void receiveRemoteNotification(const Value& payload);
    void receiveMemoryWarning();
    // The will-terminate path: resign when active, then the delegate, then the notification. Once.
    void terminate();
    bool hasTerminated() const { return m_terminated; }

    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);
    int64_t applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int64_t number) { m_badge = number; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    // The network activity indicator: a small spinner in the top corner of the window (the status area),
    // shown even while the status bar is hidden. Any thread; the window follows on the main loop.
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivityVisible; }
    void setNetworkActivityIndicatorVisible(bool visible);
    // There is no push service here. Registering hands the delegate the device token set below (or by
    // --push-token) on the next turn of the loop, as a push service would; without one it hears of the failure.
    void registerForRemoteNotificationTypes(int types);
    void setRemoteNotificationDeviceToken(std::optional<std::vector<uint8_t>> token);
    // Hands a device token to the delegate's registration callback now (test hook).
    void receiveDeviceToken(const std::vector<uint8_t>& token);

    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    void setUrlOpener(std::unique_ptr<UrlOpener> opener);

private:
    LaunchOptions launchOptions(const Options& options) const;
    void showNetworkActivity();
    void listenForLaterStarts();
    void stopHearingLaterStarts();
    void outputNotWritten(const std::string& what, const std::string& why);

    std::unique_ptr<ApplicationDelegate> m_delegate;
    std::shared_ptr<Window> m_window;
    std::unique_ptr<EventPump> m_pump;
    std::unique_ptr<ScriptDriver> m_script;
    std::unique_ptr<UrlOpener> m_opener;
    std::string m_screenshot;
    std::vector<ScriptDriver::Command> m_scriptCommands;
    RunFiles m_runFiles;
    std::vector<std::string> m_outputsNotWritten;
    bool m_active = false;
    bool m_quitRequested = false;
    bool m_terminated = false;
    bool m_idleTimerDisabled = false;
    int64_t m_badge = 0;
    std::optional<std::vector<uint8_t>> m_deviceToken;
    bool m_statusBarHidden = false;
    std::atomic<bool> m_networkActivityVisible = false;
    std::shared_ptr<ActivityIndicatorView> m_networkActivityView;
    std::optional<HomeLock::Identity> m_laterStartsHome;
    std::unique_ptr<InstanceChannel> m_laterStarts;
    bool m_laterStartsEnded = false;
    // What the handlers this application gives away hold on to: gone with it.
    std::shared_ptr<Application*> m_self;
};

} // namespace platform

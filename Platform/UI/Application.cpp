#include "Platform/UI/Application.h"

#include "Platform/Audio/AudioEngine.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/InstanceChannel.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Terminal.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/EventPump.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/TerminationSignals.h"
#include "Platform/UI/UrlOpener.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace platform {

namespace {
Application* g_shared = nullptr;

// An address as the log shows it: without its query and fragment, where a sign-on's token travels.
std::string loggedAddress(const std::string& address) { return address.substr(0, address.find_first_of("?#")); }
} // namespace

void Application::configure(const Options& options)
{
    Options::setCurrent(options);
    if (!options.resources.empty())
        Paths::setResources(options.resources);
    Screen::configure(options.device);
    if (options.virtualTime && !Clock::isManual())
        Clock::useManual(Clock::now());
    // A virtual-time run is the same run every time, so its random choices follow a fixed seed.
    if (options.seed)
        Random::seed(*options.seed);
    else if (options.virtualTime)
        Random::seed(Options::kVirtualTimeSeed);
    if (options.offscreen)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
}

// SDL's offscreen and dummy drivers draw into memory.
bool Application::hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool drawsOnScreen = driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    // The window takes video up itself; this check leaves SDL as it found it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return drawsOnScreen;
}

Application::Application()
    : m_opener(std::make_unique<UrlOpener>())
    , m_self(std::make_shared<Application*>(this))
{
    g_shared = this;
}

Application::~Application()
{
    stopHearingLaterStarts();
    RunLoop::main().cancelAll(&m_networkActivityVisible);
    m_networkActivityView.reset();
    m_script.reset();
    m_pump.reset();
    if (g_shared == this)
        g_shared = nullptr;
}

Application* Application::shared() { return g_shared; }

void Application::setDelegate(std::unique_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

int Application::run(const Options& options)
{
    std::string error;
    if (!start(options, error)) {
        Terminal::say(error);
        return kStartRefused;
    }
    runLoop();
    finish();
    if (!AudioEngine::finish())
        outputNotWritten("the sound output --audio-out " + options.audioOut, "it lacks some of what played");
    RunLoop::main().shutdown();
    for (const std::string& output : m_outputsNotWritten)
        Terminal::say(output);
    return m_outputsNotWritten.empty() ? kEnded : kOutputNotWritten;
}

void Application::outputNotWritten(const std::string& what, const std::string& why)
{
    log("Application: %s was not written: %s", what.c_str(), why.c_str());
    m_outputsNotWritten.push_back(what + " was not written: " + why);
}

LaunchOptions Application::launchOptions(const Options& options) const
{
    LaunchOptions launch;
    if (!options.openUrl.empty())
        launch.url = options.openUrl;
    if (options.pushLaunch) {
        Value aps = Value::dictionary();
        aps.set("alert", "");
        Value payload = Value::dictionary();
        payload.set("aps", aps);
        launch.remoteNotification = payload;
    }
    return launch;
}

bool Application::start(const Options& options, std::string& error)
{
    RunLoop::bindMainToCurrentThread();
    // SDL keeps the screen awake by default; here only the idle-timer flag does.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Without --offscreen the app is seen or does not start: a run nobody can see would only be killed later.
    m_window = std::make_shared<Window>(options.offscreen);
    if (!options.offscreen && m_window->isOffscreen()) {
        m_window.reset();
        error = kNoDisplay;
        return false;
    }
    setIdleTimerDisabled(m_idleTimerDisabled);
    // Audio devices open now so an output file covers the whole run; they are completed after terminate.
    AudioEngine::start();
    // Whoever started the app hears why it makes no sound.
    if (AudioEngine::shared().speakersMissing())
        Terminal::say("no sound device; running silent");

    m_screenshot = options.screenshot;
    if (!options.pushToken.empty()) {
        std::vector<uint8_t> token;
        for (size_t i = 0; i + 1 < options.pushToken.size(); i += 2)
            token.push_back(static_cast<uint8_t>(std::stoi(options.pushToken.substr(i, 2), nullptr, 16)));
        m_deviceToken = std::move(token);
    }
    // Offscreen there are no window events: the loop then sleeps on its own condition.
    if (!m_window->isOffscreen())
        m_pump = std::make_unique<EventPump>(*m_window,
            EventPump::Handlers{[this] { quit(); }, [this](bool focused) { setActive(focused); }});
    m_script = std::make_unique<ScriptDriver>(*m_window, std::move(m_scriptCommands),
        ScriptDriver::Handlers{[this] { receiveMemoryWarning(); }, [this] { quit(); },
            [this](const std::string& file) { return m_runFiles.conflict(file); },
            [this](const std::string& what, const std::string& why) { outputNotWritten(what, why); }});
    m_script->start();
    if (options.quitAfter)
        RunLoop::main().performAfter(this, "quit", *options.quitAfter, [this] { quit(); });

    LaunchOptions launch = launchOptions(options);
    if (launch.url)
        log("Application: launched with the address %s", loggedAddress(*launch.url).c_str());
    if (m_delegate)
        m_delegate->didFinishLaunching(launch);
    else
        m_window->makeKeyAndVisible();
    setActive(true);
    // Up: the window is made, and the loop runs once this call comes.
    if (m_laterStartsHome)
        RunLoop::main().performAfter(this, "listenForLaterStarts", 0, [this] { listenForLaterStarts(); });
    return true;
}

void Application::runLoop()
{
    if (!m_quitRequested)
        RunLoop::main().run();
    stopHearingLaterStarts();
}

void Application::quit()
{
    m_quitRequested = true;
    stopHearingLaterStarts();
    RunLoop::main().stop();
}

void Application::quitOn(TerminationSignals& signals)
{
    // Whichever goes first, the signals or this application, a signal never reaches one that has gone.
    signals.setHandler([alive = std::weak_ptr<Application*>(m_self)](int signal) {
        if (auto self = alive.lock()) {
            log("Application: signal %d, quitting", signal);
            (*self)->quit();
        }
    });
}

void Application::hearLaterStarts(const HomeLock::Identity& home) { m_laterStartsHome = home; }

void Application::listenForLaterStarts()
{
    if (m_laterStartsEnded || m_laterStarts)
        return;
    std::string error;
    m_laterStarts = InstanceChannel::listen(
        *m_laterStartsHome, RunLoop::main(), [this](const std::string& address) { openFromLaterStart(address); },
        error);
    if (!m_laterStarts)
        log("Application: %s; a later start with this home cannot hand over", error.c_str());
}

void Application::stopHearingLaterStarts()
{
    m_laterStartsEnded = true;
    RunLoop::main().cancelPrevious(this, "listenForLaterStarts");
    m_laterStarts.reset();
}

void Application::finish()
{
    RunLoop::main().cancelAll(this);
    const uint64_t notLogged = linesNotLogged();
    std::string reason;
    if (!m_screenshot.empty() && m_window && !m_window->saveScreenshot(m_screenshot, &reason))
        outputNotWritten("the screenshot --screenshot " + m_screenshot,
            "it could not be saved (" + reasonForTerminal(reason, notLogged) + ")");
    terminate();
}

void Application::setActive(bool active)
{
    if (active == m_active || m_terminated)
        return;
    m_active = active;
    if (active) {
        if (m_delegate)
            m_delegate->didBecomeActive();
        NotificationCenter::defaultCenter().post(kDidBecomeActiveNotification);
    } else {
        if (m_delegate)
            m_delegate->willResignActive();
        NotificationCenter::defaultCenter().post(kWillResignActiveNotification);
    }
}

void Application::terminate()
{
    if (m_terminated)
        return;
    setActive(false);
    m_terminated = true;
    log("Application: will terminate");
    if (m_delegate)
        m_delegate->willTerminate();
    NotificationCenter::defaultCenter().post(kWillTerminateNotification);
}

void Application::openURLFromOutside(const std::string& url)
{
    if (m_delegate)
        m_delegate->handleOpenURL(url);
}

void Application::openFromLaterStart(const std::string& address)
{
    log("Application: another start with this home handed over %s",
        address.empty() ? "no address" : ("the address " + loggedAddress(address)).c_str());
    if (!address.empty())
        openURLFromOutside(address);
    if (m_window)
        m_window->bringToFront();
}

void Application::receiveRemoteNotification(const Value& payload)
{
    if (m_delegate)
        m_delegate->didReceiveRemoteNotification(payload);
}

void Application::receiveMemoryWarning()
{
    log("Application: memory warning");
    Image::clearNamedCache();
    if (m_delegate)
        m_delegate->didReceiveMemoryWarning();
    NotificationCenter::defaultCenter().post(kDidReceiveMemoryWarningNotification);
    ViewController::notifyMemoryWarning();
    // The caches just dropped are free blocks inside the heap: give their pages back to the system.
    malloc_trim(0);
}

void Application::setIdleTimerDisabled(bool disabled)
{
    m_idleTimerDisabled = disabled;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (disabled)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
}

void Application::registerForRemoteNotificationTypes(int)
{
    RunLoop::main().post([this, token = m_deviceToken] {
        if (token)
            receiveDeviceToken(*token);
        else if (m_delegate)
            m_delegate->didFailToRegisterForRemoteNotifications("remote notifications are not available here");
    });
}

void Application::setRemoteNotificationDeviceToken(std::optional<std::vector<uint8_t>> token)
{
    m_deviceToken = std::move(token);
}

void Application::receiveDeviceToken(const std::vector<uint8_t>& token)
{
    if (m_delegate)
        m_delegate->didRegisterForRemoteNotifications(token);
}

bool Application::openURL(const std::string& url) { return m_opener && m_opener->openURL(url); }

bool Application::canOpenURL(const std::string& url) const { return m_opener && m_opener->canOpenURL(url); }

void Application::setNetworkActivityIndicatorVisible(bool visible)
{
    if (m_networkActivityVisible.exchange(visible) == visible)
        return;
    // The view is the main thread's; the latest value wins when several changes queue up.
    RunLoop::main().performAfter(&m_networkActivityVisible, "showNetworkActivity", 0,
        [this] { showNetworkActivity(); });
}

void Application::showNetworkActivity()
{
    if (!m_window)
        return;
    if (!m_networkActivityVisible) {
        if (m_networkActivityView) {
            m_networkActivityView->stopAnimating();
            m_networkActivityView->removeFromSuperview();
        }
        return;
    }
    if (!m_networkActivityView)
        m_networkActivityView = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    Size screen = Screen::main().size();
    m_networkActivityView->setFrame(Rect(screen.width - 18, 2, 16, 16));
    if (!m_networkActivityView->superview())
        m_window->addSubview(m_networkActivityView);
    m_window->bringSubviewToFront(m_networkActivityView.get());
    m_networkActivityView->startAnimating();
}

void Application::setUrlOpener(std::unique_ptr<UrlOpener> opener) { m_opener = std::move(opener); }

} // namespace platform

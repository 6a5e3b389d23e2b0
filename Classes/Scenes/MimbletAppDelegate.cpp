/*
 * Runs the app's launch sequence and keeps the objects the rest of the app reaches through the
 * delegate. didFinishLaunching reads the push state first, so the news splash knows to wait longer
 * before its check starts. It then loads the sharing data, starts the news check and the grid
 * load, builds the scene inside a navigation controller, makes the scene the news delegate and
 * puts the navigation view in the window. The launch address only decides whether this is a
 * sign-on return and is kept for the scene. willTerminate removes this object's observers before
 * it saves, so the will-terminate notification cannot start a second save.
 */
#include "Classes/Scenes/MimbletAppDelegate.h"

#include "AdMediation/AdViewController.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/NetworkActivityIndicator.h"
#include "Classes/Promo/ReachabilityObserver.h"
#include "Classes/Promo/VellmarkNews.h"
#include "Classes/Scenes/TavrinViewController.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/Services/OfferWallClient.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <cstdio>

namespace {

// The sharing state is read from and written to the same file in Documents, named by
// SharingSessionData.
std::string sharingFilePath() { return platform::Paths::documentsPath(SharingSessionData::kFileName); }

} // namespace

MimbletAppDelegate::MimbletAppDelegate(bool silenceStandardStreams)
    : m_silenceStandardStreams(silenceStandardStreams)
{
}

// removeObserver(this) drops every observer registered here: the grid-loaded one, the offer-wall
// pair and the will-terminate one.
MimbletAppDelegate::~MimbletAppDelegate() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

MimbletAppDelegate* MimbletAppDelegate::shared()
{
    platform::Application* application = platform::Application::shared();
    // Null when there is no application yet, or when its delegate is of another class.
    return application ? dynamic_cast<MimbletAppDelegate*>(application->delegate()) : nullptr;
}

bool MimbletAppDelegate::didFinishLaunching(const platform::LaunchOptions& options)
{
    // Nothing the app prints is kept; the platform's log file still has every log line.
    if (m_silenceStandardStreams) {
        // stderr is reopened first; when that fails, || stops there and stdout stays as it was.
        if (!std::freopen("/dev/null", "w+", stderr) || !std::freopen("/dev/null", "w+", stdout))
            platform::log("MimbletAppDelegate: cannot reopen the standard streams on /dev/null");
    }
    // This must come before the news check below: a push launch sets the splash's wait-longer
    // flag, and the check reads the news state when it starts.
    handlePushNotificationsAtLaunch(options);
    NetworkActivityIndicator::init();
    loadSharingData();
    // No delegate yet: the scene does not exist until initMainView, and it becomes the delegate
    // once it is built below.
    VellmarkNews::sharedNews()->checkForNewsIfNeeded(nullptr);
    // The observer is in place before the load starts, so a load that posts its notification at
    // once still reaches gridHasBeenLoaded.
    platform::NotificationCenter::defaultCenter().addObserver(this, AppsGridNews::kGridHasBeenLoadedNotification,
        [this](const platform::Notification&) { gridHasBeenLoaded(); });
    AppsGridNews::sharedAppsGridNews()->startUpGridLoadSequence();
    if (platform::Application* application = platform::Application::shared())
        application->setStatusBarHidden(true);
    // reachObserver() returns null until this line has run.
    m_reachObserver = std::make_unique<ReachabilityObserver>();
    platform::AnalyticsClient::shared().startSession(platform::Settings::shared(), platform::Screen::main().isTablet());
    AppsGridOffers::sharedOffers()->updateInstalledAppsFromDeviceGrid();
    PurchasePacks::setSharedPurchasePacks(std::make_shared<TavPurchasePacks>());
    m_characterStatus = TavStatus::loadStatus();
    m_characterStatus->processCompletedAppsGridOffers();
    m_characterStatus->checkIfReceivedPushNotification();
    connectOfferWall();

    // The login reset runs before the ads start and before the scene is built, so neither sees the
    // old logins.
    if (shouldResetSettings())
        resetAllSettings();
    AdViewController::initAds();

    // The flag is recorded before the scene is built; logLaunch reads it too.
    m_didStartViaOpenUrl = options.url.has_value();
    // handleUrl reads the sharing state, so it must run after loadSharingData: without sharing
    // data the sign-on test is always false.
    if (options.url)
        handleUrl(*options.url);
    initMainView();
    VellmarkNews::sharedNews()->setDelegate(m_viewController.get());
    // The scene's viewDidLoad reads this flag when the scene is shown, to decide between showing
    // the grid and building its views at once.
    m_viewController->setDidStartViaOpenURL(m_didStartViaOpenUrl);

    if (platform::Application* application = platform::Application::shared())
        m_window = application->window();
    // Without a window the scene is never shown, but the launch still reports success.
    if (m_window) {
        m_window->addSubview(m_navController->view());
        m_window->makeKeyAndVisible();
    } else {
        platform::log("MimbletAppDelegate: no window to show the scene in");
    }

    // The return from a social sign-on is no launch of its own.
    if (m_isSingleSignOnStart)
        return true;
    logLaunch();
    return true;
}

void MimbletAppDelegate::logLaunch()
{
    // A push launch wins over an address: with both, "notification" is logged; with neither,
    // "homescreen".
    const char* via = m_didReceivePushNotification ? "notification" : m_didStartViaOpenUrl ? "grid" : "homescreen";
    QzAnalitics::event("AppLaunched", {{"launchedVia", via}});
}

void MimbletAppDelegate::handlePushNotificationsAtLaunch(const platform::LaunchOptions& options)
{
    platform::Application* application = platform::Application::shared();
    // A badge left on the icon also counts as a push launch: a badge of 3 with no notification
    // payload gives true. The badge is then set to 0, so the next plain launch reads 0.
    int64_t badge = application ? application->applicationIconBadgeNumber() : 0;
    m_didReceivePushNotification = options.remoteNotification.has_value() || badge != 0;
    if (application)
        application->setApplicationIconBadgeNumber(0);
    if (m_didReceivePushNotification)
        VellmarkNews::sharedNews()->setWaitLongerAtStartup(true);
}

void MimbletAppDelegate::loadSharingData()
{
    // Only sharing data read from the file gets the will-terminate observer; a fresh state does
    // not register it here.
    if (auto data = SharingSessionData::readFromFile(sharingFilePath())) {
        m_sharingSessionData = std::move(data);
        platform::NotificationCenter::defaultCenter().addObserver(this,
            platform::Application::kWillTerminateNotification,
            [this](const platform::Notification&) { willTerminate(); });
    } else {
        // Missing, unreadable, or holding no sharing record: start afresh.
        m_sharingSessionData = std::make_shared<SharingSessionData>();
    }
}

bool MimbletAppDelegate::saveSharingData()
{
    // False when there is no sharing state, or when the save fails.
    return m_sharingSessionData && m_sharingSessionData->saveToFile(sharingFilePath());
}

bool MimbletAppDelegate::shouldResetSettings() const
{
    return platform::UserDefaults::standard().boolForKey(kClearLoginDataKey);
}

void MimbletAppDelegate::resetAllSettings()
{
    // A one-shot request: the logins go once, and the default goes back to NO.
    ShareMainView::logoutFromAllSites();
    // Set to false and synchronised at once, so the next launch does not reset the logins again
    // even if this run ends abruptly.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(false, kClearLoginDataKey);
    defaults.synchronize();
}

void MimbletAppDelegate::handleUrl(const std::string& url)
{
    // The address is always kept, but it counts as a sign-on return only when the sharing state
    // exists and has sign-on active.
    m_isSingleSignOnStart = m_sharingSessionData && m_sharingSessionData->isSingleSignOnActive();
    m_startUrl = url;
}

void MimbletAppDelegate::initMainView()
{
    // Called only to make the shared analytics object before the scene exists; the result is not
    // kept.
    QzAnalitics::sharedQzAnalitics();
    auto scene = std::make_shared<TavrinViewController>();
    // The scene keeps its mode in the shared status.
    if (auto status = std::dynamic_pointer_cast<TavStatus>(m_characterStatus))
        scene->setTavStatus(std::move(status));
    m_viewController = std::move(scene);
    // The scene is the navigation controller's root, so topViewController starts as the scene.
    m_navController = std::make_shared<platform::NavigationController>(m_viewController);
    m_navController->setNavigationBarHidden(true);
    m_navController->setBarStyle(2);
}

platform::ViewController* MimbletAppDelegate::topViewController() const
{
    if (m_navController)
        return m_navController->topViewController();
    return m_viewController.get();
}

bool MimbletAppDelegate::handleOpenURL(const std::string&)
{
    // Only the launch address counts; the scene hands it on when it builds its views.
    return true;
}

void MimbletAppDelegate::didReceiveRemoteNotification(const platform::Value&)
{
    m_didReceivePushNotification = true;
    if (m_characterStatus)
        m_characterStatus->checkIfReceivedPushNotification();
}

void MimbletAppDelegate::didRegisterForRemoteNotifications(const std::vector<uint8_t>& token)
{
    AppsGridNews::sharedAppsGridNews()->registerForPushWithProvider(token);
}

void MimbletAppDelegate::didFailToRegisterForRemoteNotifications(const std::string&) { }

void MimbletAppDelegate::gridHasBeenLoaded()
{
    // Only the first notification updates the offers and asks for push; later ones just leave the
    // flag set.
    if (!m_gridHasBeenLoaded) {
        if (auto* scene = dynamic_cast<TavrinViewController*>(m_viewController.get()))
            scene->updateAppProviderOffers();
        if (AppsGridNews::sharedAppsGridNews()->arePushNotificationsEnabled())
            registerForPushNotifications();
    }
    m_gridHasBeenLoaded = true;
}

void MimbletAppDelegate::registerForPushNotifications()
{
    // Badge, sound and alert.
    if (platform::Application* application = platform::Application::shared())
        application->registerForRemoteNotificationTypes(7);
}

void MimbletAppDelegate::willTerminate()
{
    // Once only: the will-terminate notification observed at launch must not save a second time.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Installed-app offers, then the sharing state, then the character status are saved; the
    // sharing save's result is not checked, so a failed save does not stop the status save.
    saveSettings();
    saveSharingData();
    // A delayed save still pending would be lost with the process.
    if (m_characterStatus)
        m_characterStatus->saveNewStatusNow();
    // The app statistics are logged after all saves.
    QzAnalitics::sharedQzAnalitics().logAppStats();
}

void MimbletAppDelegate::connectOfferWall()
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::OfferWallClient::kConnectSuccess,
        [this](const platform::Notification&) { tjcConnectSuccess(); });
    center.addObserver(this, platform::OfferWallClient::kConnectFailed,
        [this](const platform::Notification&) { tjcConnectFail(); });
    // The app id is read from the settings under the key for this device kind.
    const char* key = platform::Screen::main().isTablet() ? kOfferWallAppIdTabletSetting : kOfferWallAppIdPhoneSetting;
    platform::OfferWallClient::shared().connect(platform::Settings::shared().string(key));
}

void MimbletAppDelegate::saveSettings()
{
    std::shared_ptr<AppsGridOffers> offers = AppsGridOffers::sharedOffers();
    // The installed apps are written only when the offers report a change.
    if (offers->didChange())
        offers->saveInstalledApps();
}

// A memory warning clears the animations' static content.
void MimbletAppDelegate::didReceiveMemoryWarning() { SoundAnimation::clearStaticContent(); }

#pragma once

#include "Platform/UI/ApplicationDelegate.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class NavigationController;
class ViewController;
class Window;
}
class CharacterStatus;
class MimbletViewController;
class ReachabilityObserver;
class SharingSessionData;

// The application's delegate: it runs the launch sequence, owns the objects that live as long as the app
// and that the scenes, the sharing flows and the store reach through it (the scene, its navigation
// controller, the sharing state, the character status), remembers how the app was launched, and saves the sharing state
// and the status on the way out. Becoming active and resigning are the scene's business (it observes the application's
// notifications). Main thread only.
class MimbletAppDelegate : public platform::ApplicationDelegate {
public:
    static constexpr const char* kClearLoginDataKey = "clear_login_data";

    // `silenceStandardStreams` false keeps standard output and error open (for tests running in-process).
    explicit MimbletAppDelegate(bool silenceStandardStreams = true);
    ~MimbletAppDelegate() override;
    MimbletAppDelegate(const MimbletAppDelegate&) = delete;
    MimbletAppDelegate& operator=(const MimbletAppDelegate&) = delete;

    // The delegate of the running application, or null.
    static MimbletAppDelegate* shared();

    // The application's calls.
    bool didFinishLaunching(const platform::LaunchOptions& options) override;
    bool handleOpenURL(const std::string& url) override;
    void didReceiveRemoteNotification(const platform::Value& payload) override;
    void didRegisterForRemoteNotifications(const std::vector<uint8_t>& token) override;
    void didFailToRegisterForRemoteNotifications(const std::string& error) override;
    void willTerminate() override;
    void didReceiveMemoryWarning() override;

    // The launch steps.
    void handlePushNotificationsAtLaunch(const platform::LaunchOptions& options);
    void loadSharingData();
    bool saveSharingData();
    void handleUrl(const std::string& url);
    // The user default "clear_login_data": log out of the share sites at this launch.
    bool shouldResetSettings() const;
    void resetAllSettings();
    void initMainView();
    // The first grid load: the offer providers are updated and push notifications asked for.
    void gridHasBeenLoaded();
    void registerForPushNotifications();
    // Connects the offer-wall client with the app id of the device kind; its answers change nothing.
    void connectOfferWall();
    void tjcConnectSuccess() { }
    void tjcConnectFail() { }
    // Writes the grid install offers' state when it changed.
    void saveSettings();

    // The offer wall's app ids, by device kind.
    static constexpr const char* kOfferWallAppIdPhoneSetting = "offerWallAppIdPhone";
    static constexpr const char* kOfferWallAppIdTabletSetting = "offerWallAppIdTablet";

    // What the rest of the app reaches through the delegate.
    MimbletViewController* getMainViewController() const { return m_viewController.get(); }
    const std::shared_ptr<MimbletViewController>& viewController() const { return m_viewController; }
    const std::shared_ptr<platform::Window>& window() const { return m_window; }
    const std::shared_ptr<platform::NavigationController>& navController() const { return m_navController; }
    // The navigation controller's top controller; the scene when there is no navigation controller.
    platform::ViewController* topViewController() const;
    const std::shared_ptr<SharingSessionData>& sharingSessionData() const { return m_sharingSessionData; }
    const std::shared_ptr<CharacterStatus>& characterStatus() const { return m_characterStatus; }
    // Made at launch; null before.
    ReachabilityObserver* reachObserver() const { return m_reachObserver.get(); }
    void setCharacterStatus(std::shared_ptr<CharacterStatus> status) { m_characterStatus = std::move(status); }
    const std::optional<std::string>& startUrl() const { return m_startUrl; }
    bool isSingleSignOnStart() const { return m_isSingleSignOnStart; }
    void setIsSingleSignOnStart(bool value) { m_isSingleSignOnStart = value; }
    bool didReceivePushNotification() const { return m_didReceivePushNotification; }
    void setDidReceivePushNotification(bool value) { m_didReceivePushNotification = value; }
    bool didStartViaOpenUrl() const { return m_didStartViaOpenUrl; }

private:
    void logLaunch();

    bool m_silenceStandardStreams;
    std::shared_ptr<platform::Window> m_window;
    // The sharing state and the status come first: the scene may still use them while it goes away.
    std::shared_ptr<SharingSessionData> m_sharingSessionData;
    std::shared_ptr<CharacterStatus> m_characterStatus;
    std::unique_ptr<ReachabilityObserver> m_reachObserver;
    std::shared_ptr<MimbletViewController> m_viewController;
    std::shared_ptr<platform::NavigationController> m_navController;
    std::optional<std::string> m_startUrl;
    bool m_isSingleSignOnStart = false;
    bool m_didReceivePushNotification = false;
    bool m_didStartViaOpenUrl = false;
    bool m_gridHasBeenLoaded = false;
};

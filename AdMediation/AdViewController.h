#pragma once

#include "AdMediation/AdNetworkView.h"
#include "AdMediation/AdProvider.h"
#include "HouseAd/VellmarkAdViewDelegate.h"
#include "Platform/UI/Geometry.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VellmarkAdView;

// Hears when an ad covers the screen and when it has gone. Both calls are optional.
class AdViewControllerDelegate {
public:
    virtual ~AdViewControllerDelegate() = default;
    virtual void pauseForFullScreenAdDisplay() { }
    virtual void resumeAnimations() { }
};

// Shows one banner at the top of the scene, mediating over the ad networks and the house ad: it walks the
// configured order, asks each source for an ad until one loads within its time-out (10 s, 20 s for the house
// ad), slides it down into the container, and starts over from the head 60 s after a success or after the
// order ran out. It stays quiet while paused: in the background, while an ad covers the screen, or when the
// scene says so. Main thread only.
class AdViewController : public AdNetworkViewDelegate, public VellmarkAdViewDelegate {
public:
    static constexpr double kLoadTimeout = 10.0;
    static constexpr double kHouseAdLoadTimeout = 20.0;
    static constexpr double kRefreshDelay = 60.0;
    static constexpr double kNextProviderDelay = 10.0;
    static constexpr double kSlideDuration = 0.2;

    // Placement identifiers of the networks, one per device kind.
    static constexpr const char* kInMobiSiteIdSetting = "inMobiSiteId";
    static constexpr const char* kAdMobUnitIdSetting = "adMobUnitId";
    static constexpr const char* kMMediaPlacementIdSetting = "millennialMediaPlacementId";
    static constexpr const char* kMobclixApplicationIdSetting = "mobclixApplicationId";

    // Stores the delegate and the order (none: the built-in order) and starts loading.
    AdViewController(AdViewControllerDelegate* delegate, const std::optional<std::vector<std::string>>& providers,
        std::shared_ptr<AdNetworkClients> clients = AdNetworkClients::none());
    ~AdViewController() override;
    AdViewController(const AdViewController&) = delete;
    AdViewController& operator=(const AdViewController&) = delete;

    // Called once at launch; there is nothing to prepare.
    static void initAds() { }
    static std::vector<std::string> defaultAdProviders();
    // The placement identifiers of the device kind (settings "<name>Tablet" and "<name>Phone").
    static std::string getInMobiSiteId();
    static std::string getAdMobSiteId();
    static std::string getMMediaSiteId();

    // The order from the next pass on (none: the built-in order).
    void setNewAdProviders(const std::optional<std::vector<std::string>>& providers);
    const std::vector<std::string>& adProviders() const { return m_adProviders; }
    // The container: it clips, and a current ad goes into it at once.
    void setAdParentView(std::shared_ptr<platform::View> view);
    const std::shared_ptr<platform::View>& view() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    // The scene wants the banner hidden; the container shows only with a loaded ad and the flag clear.
    void setAdViewHiddenFlag(bool hidden);
    bool adViewHiddenFlag() const { return m_adViewHiddenFlag; }
    // Pausing cancels the pending time-out and restart.
    void setAdsPaused(bool paused);
    bool adsPaused() const { return m_adsPaused; }
    // Yes: resume (whatever paused the ads before) and start a pass; no: pause as the background does.
    void showAds(bool show);
    void appWillBecameActive();
    void appWillResignActive();
    bool hasAdToDisplay() const;
    // Asks the next provider of this pass 10 s from now (pausing cancels it). Nothing calls it.
    void scheduleNextAdProviderInQueue();
    // Does nothing: the container keeps its place.
    void rePositionAds() { }
    // Portrait and portrait upside down (orientations 1 and 2).
    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 1 || orientation == 2; }

    // Where the device was last seen; nothing sets or reads it.
    struct Location {
        double latitude = 0;
        double longitude = 0;
    };
    const std::optional<Location>& lastGPSLocation() const { return m_lastGPSLocation; }
    void setLastGPSLocation(std::optional<Location> location) { m_lastGPSLocation = location; }

    const std::shared_ptr<platform::View>& currentAd() const { return m_currentAd; }
    bool isAdLoaded() const { return m_isAdLoaded; }
    // The providers left in this pass.
    const std::deque<AdProvider>& adProvidersQueue() const { return m_adProvidersQueue; }
    const std::shared_ptr<VellmarkAdView>& houseAdView() const { return m_adVellmark; }
    // Where the container goes for this ad view.
    platform::Rect getParentViewFrameForAd(const platform::View* adView) const;

    // Reports of the ad views.
    void adProviderDidLoadAd(const platform::View* adView);
    void adProviderDidFailToLoadAd(const platform::View* adView);
    void pauseForFullScreenAdDisplay();
    void resumeAfterFullScreenAdDisplay();

    void adNetworkViewDidLoadAd(AdNetworkView& view) override { adProviderDidLoadAd(&view); }
    void adNetworkViewDidFailToLoadAd(AdNetworkView& view) override { adProviderDidFailToLoadAd(&view); }
    bool adNetworkViewActionShouldBegin(AdNetworkView& view, bool willLeaveApplication) override;
    void adNetworkViewActionDidFinish(AdNetworkView& view) override;
    void VellmarkAdRequestSucceeded(VellmarkAdView& view) override;
    void VellmarkAdRequestFailed(VellmarkAdView& view) override;

private:
    void startNewAdLoadingSeqence();
    void loadNextAdProviderInQueue();
    void scheduleNewAdRefresh();
    void requestNewAdOfType(const AdProvider& provider);
    void scheduleAdLoadTimeOut();
    void addAdToParentView();
    // The network's view, made on first use; none when the network has no client.
    std::shared_ptr<AdNetworkView> networkView(AdNetwork network);
    AdBannerSpec bannerSpec(AdNetwork network) const;
    bool isNetworkView(const platform::View* view, AdNetwork network) const;

    AdViewControllerDelegate* m_delegate;
    std::shared_ptr<AdNetworkClients> m_clients;
    std::vector<std::string> m_adProviders;
    std::deque<AdProvider> m_adProvidersQueue;
    std::shared_ptr<platform::View> m_view;
    std::shared_ptr<platform::View> m_currentAd;
    bool m_isAdLoaded = false;
    bool m_adViewHiddenFlag = false;
    bool m_adsPaused = false;
    bool m_didAppResignActive = false;
    bool m_adsPausedBeforeResignActive = false;
    bool m_didInitMobclix = false;
    std::map<AdNetwork, std::shared_ptr<AdNetworkView>> m_networkViews;
    std::shared_ptr<VellmarkAdView> m_adVellmark;
    std::optional<Location> m_lastGPSLocation;
};

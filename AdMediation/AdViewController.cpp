/*
 * Drives the banner rotation. A pass builds a queue from the configured keys and asks each source
 * in turn, stopping at the first that gives a view; that view's load report or its time-out then
 * decides whether the ad slides into the container or the walk moves on. Network views are made
 * once per network through the clients object and reused on later passes, and one house-ad view is
 * re-pointed at each house provider. Every delayed step is a run-loop task keyed by this object
 * and a name, so pausing cancels them all. The three pause flags together decide whether a pass
 * may start.
 */
#include "AdMediation/AdViewController.h"

#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/MimbletViewController.h"
#include "HouseAd/VellmarkAdView.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewAnimation.h"

namespace {

// Names of the run-loop tasks. Each is scheduled only after cancelPrevious with the same name, so
// at most one of each waits at a time.
constexpr const char* kAdLoadTimeOut = "adLoadTimeOut";
constexpr const char* kStartNewAdLoadingSeqence = "startNewAdLoadingSeqence";
constexpr const char* kLoadNextAdProviderInQueue = "loadNextAdProviderInQueue";

// Appends the device kind to the setting name, e.g. "inMobiSiteId" on a phone reads
// "inMobiSiteIdPhone".
std::string placementSetting(const char* name)
{
    const char* device = platform::Screen::main().isTablet() ? "Tablet" : "Phone";
    return platform::Settings::shared().string(std::string(name) + device);
}

// Gives no view for any network, so a pass skips every network source at once and only house ads
// can show.
class NoAdNetworkClients : public AdNetworkClients {
public:
    std::shared_ptr<AdNetworkView> makeBannerView(const AdBannerSpec&) override { return nullptr; }
};

} // namespace

std::shared_ptr<AdNetworkClients> AdNetworkClients::none() { return std::make_shared<NoAdNetworkClients>(); }

AdViewController::AdViewController(AdViewControllerDelegate* delegate,
    const std::optional<std::vector<std::string>>& providers, std::shared_ptr<AdNetworkClients> clients)
    : m_delegate(delegate)
    , m_clients(clients ? std::move(clients) : AdNetworkClients::none())
{
    setNewAdProviders(providers);
    startNewAdLoadingSeqence();
}

AdViewController::~AdViewController()
{
    // Cancels every pending task of this object first, so no timer lambda that captured this can
    // run after destruction.
    setAdsPaused(true);
    // No view may call back into a controller that has gone, the house ad's fetch included.
    for (auto& [network, view] : m_networkViews) {
        (void)network;
        view->stop();
        view->setDelegate(nullptr);
    }
    if (m_adVellmark) {
        m_adVellmark->setDelegate(nullptr);
        m_adVellmark->stopLoading();
    }
}

// "iad" comes first in a pass; "mobclix2" and the house ads are used only when a configured order
// names them.
std::vector<std::string> AdViewController::defaultAdProviders() { return {"iad", "inmobi", "admob", "millenialmedia"}; }

std::string AdViewController::getInMobiSiteId() { return placementSetting(kInMobiSiteIdSetting); }
std::string AdViewController::getAdMobSiteId() { return placementSetting(kAdMobUnitIdSetting); }
std::string AdViewController::getMMediaSiteId() { return placementSetting(kMMediaPlacementIdSetting); }

void AdViewController::setNewAdProviders(const std::optional<std::vector<std::string>>& providers)
{
    // Only the key list changes here; a queue already under way keeps its providers until the next
    // pass rebuilds it.
    m_adProviders = providers ? *providers : defaultAdProviders();
}

void AdViewController::setAdParentView(std::shared_ptr<platform::View> view)
{
    m_view = std::move(view);
    if (!m_view)
        return;
    // Clipping keeps a new ad out of sight while it sits above the container, before its slide.
    m_view->setClipsToBounds(true);
    if (m_currentAd)
        addAdToParentView();
}

void AdViewController::setAdViewHiddenFlag(bool hidden)
{
    m_adViewHiddenFlag = hidden;
    // The container shows only for a loaded ad with the flag clear; a loaded ad with the flag set
    // stays hidden.
    if (m_view)
        m_view->setHidden(!(m_isAdLoaded && !hidden));
}

void AdViewController::setAdsPaused(bool paused)
{
    m_adsPaused = paused;
    // Unpausing schedules nothing by itself; the caller must start a pass.
    if (paused)
        platform::RunLoop::main().cancelAll(this);
}

void AdViewController::showAds(bool show)
{
    if (show) {
        // Clearing the remembered pause makes the call below resume even if the ads were paused
        // when the app went to the background.
        m_adsPausedBeforeResignActive = false;
        appWillBecameActive();
    } else {
        appWillResignActive();
    }
}

void AdViewController::appWillBecameActive()
{
    // Ads that were already paused when the app resigned stay paused; only the background flag is
    // cleared.
    m_didAppResignActive = false;
    if (m_adsPausedBeforeResignActive)
        return;
    setAdsPaused(false);
    startNewAdLoadingSeqence();
}

void AdViewController::appWillResignActive()
{
    // Remembers a pause set by something else, so coming back to the foreground does not undo it.
    m_adsPausedBeforeResignActive = m_adsPaused;
    setAdsPaused(true);
    m_didAppResignActive = true;
}

// Counts any subview of the container, including an ad that is still sliding in.
bool AdViewController::hasAdToDisplay() const { return m_view && !m_view->subviews().empty(); }

void AdViewController::startNewAdLoadingSeqence()
{
    // A pass asked for while paused or in the background does nothing; a later resume starts one.
    if (m_adsPaused || m_didAppResignActive)
        return;
    // Unknown keys are dropped; an order with no valid key gives an empty queue, and the pass only
    // schedules the 60 s restart.
    m_adProvidersQueue.clear();
    for (const std::string& key : m_adProviders)
        if (std::optional<AdProvider> provider = AdProvider::providerFromString(key))
            m_adProvidersQueue.push_back(std::move(*provider));
    loadNextAdProviderInQueue();
}

void AdViewController::loadNextAdProviderInQueue()
{
    // A source without a view is skipped at once, so this walks on until one is asked.
    while (!m_adsPaused) {
        if (m_adProvidersQueue.empty()) {
            scheduleNewAdRefresh();
            return;
        }
        AdProvider provider = m_adProvidersQueue.front();
        m_adProvidersQueue.pop_front();
        requestNewAdOfType(provider);
        // A source that gave a view now waits for its report or its time-out; a null current ad
        // means no view, so the loop takes the next source.
        if (m_currentAd)
            return;
    }
}

void AdViewController::scheduleNextAdProviderInQueue()
{
    platform::RunLoop::main().cancelPrevious(this, kLoadNextAdProviderInQueue);
    platform::RunLoop::main().performAfter(this, kLoadNextAdProviderInQueue, kNextProviderDelay,
        [this] { loadNextAdProviderInQueue(); });
}

void AdViewController::scheduleNewAdRefresh()
{
    platform::RunLoop::main().cancelPrevious(this, kStartNewAdLoadingSeqence);
    platform::RunLoop::main().performAfter(this, kStartNewAdLoadingSeqence, kRefreshDelay,
        [this] { startNewAdLoadingSeqence(); });
}

AdBannerSpec AdViewController::bannerSpec(AdNetwork network) const
{
    // iAd keeps the default frame, unit and placement; each other network gets a frame by device
    // kind, e.g. MillennialMedia on a phone is 320 x 53.
    bool tablet = platform::Screen::main().isTablet();
    AdBannerSpec spec;
    spec.network = network;
    switch (network) {
    case AdNetwork::IAd:
        break;
    case AdNetwork::InMobi:
        spec.frame = tablet ? platform::Rect(0, 0, 728, 90) : platform::Rect(0, 0, 320, 48);
        spec.adUnit = tablet ? 11 : 9;
        spec.placementId = getInMobiSiteId();
        break;
    case AdNetwork::Mobclix:
        spec.frame = tablet ? platform::Rect(0, 0, 728, 90) : platform::Rect(0, 0, 320, 50);
        break;
    case AdNetwork::MillennialMedia:
        spec.frame = tablet ? platform::Rect(0, 0, 728, 90) : platform::Rect(0, 0, 320, 53);
        spec.adUnit = 1;
        spec.placementId = getMMediaSiteId();
        break;
    case AdNetwork::AdMob:
        spec.frame = tablet ? platform::Rect(0, 0, 728, 90) : platform::Rect(0, 0, 320, 50);
        spec.placementId = getAdMobSiteId();
        // Only AdMob gets a presenting controller, and it stays null when there is no app
        // delegate.
        if (MimbletAppDelegate* app = MimbletAppDelegate::shared())
            spec.presentingController = app->getMainViewController();
        break;
    }
    return spec;
}

std::shared_ptr<AdNetworkView> AdViewController::networkView(AdNetwork network)
{
    auto found = m_networkViews.find(network);
    if (found != m_networkViews.end())
        return found->second;
    // The Mobclix client is started once per controller, before its first view is made, with the
    // device kind's application id.
    if (network == AdNetwork::Mobclix && !m_didInitMobclix) {
        m_clients->startClient(network, placementSetting(kMobclixApplicationIdSetting));
        m_didInitMobclix = true;
    }
    std::shared_ptr<AdNetworkView> view = m_clients->makeBannerView(bannerSpec(network));
    // A missing view is not cached, so the clients are asked again on the next pass.
    if (view) {
        view->setDelegate(this);
        m_networkViews.emplace(network, view);
    }
    return view;
}

void AdViewController::requestNewAdOfType(const AdProvider& provider)
{
    // Cleared first so the new source's load report is accepted; reports from the previous view
    // fail the m_currentAd check.
    m_isAdLoaded = false;
    std::shared_ptr<platform::View> view;
    switch (provider.providerId) {
    case AdProvider::kIAd: {
        // Whether the iAd view existed before this call; this decides between reusing it and
        // sending a fresh request.
        bool reused = m_networkViews.contains(AdNetwork::IAd);
        std::shared_ptr<AdNetworkView> banner = networkView(AdNetwork::IAd);
        if (banner && reused && banner->hasLoadedAd()) {
            // The banner has an ad already: it shows without waiting.
            platform::RunLoop::main().cancelPrevious(this, kAdLoadTimeOut);
            m_currentAd = banner;
            adProviderDidLoadAd(banner.get());
            return;
        }
        // The banner asks for its ads by itself once made.
        if (banner && !reused)
            banner->requestAd();
        view = banner;
        break;
    }
    case AdProvider::kInMobi:
    case AdProvider::kMobclix:
    case AdProvider::kMillennialMedia:
    case AdProvider::kAdMob: {
        // Maps provider ids to networks; at() always finds its key, since only these four cases
        // reach it.
        static const std::map<int32_t, AdNetwork> kNetworks = {{AdProvider::kInMobi, AdNetwork::InMobi},
            {AdProvider::kMobclix, AdNetwork::Mobclix}, {AdProvider::kMillennialMedia, AdNetwork::MillennialMedia},
            {AdProvider::kAdMob, AdNetwork::AdMob}};
        std::shared_ptr<AdNetworkView> banner = networkView(kNetworks.at(provider.providerId));
        if (banner)
            banner->requestAd();
        view = banner;
        break;
    }
    case AdProvider::kHouseAd:
    case AdProvider::kHouseAdWithDeviceParameters:
        // One house-ad view serves both house kinds; later calls re-point it and refresh rather
        // than making a new view.
        if (!m_adVellmark) {
            bool tablet = platform::Screen::main().isTablet();
            m_adVellmark = VellmarkAdView::initWithAdProvider(provider,
                tablet ? VellmarkAdView::kTabletFormat : VellmarkAdView::kPhoneFormat, this);
        } else {
            m_adVellmark->setAdProvider(provider);
            m_adVellmark->refreshAd();
        }
        view = m_adVellmark;
        break;
    // An unknown id leaves the view null, so m_currentAd becomes null and the caller's loop moves
    // on.
    default:
        break;
    }
    // The previous ad is replaced here, but it stays in the container until addAdToParentView
    // removes it on the next load.
    m_currentAd = view;
    if (m_currentAd)
        scheduleAdLoadTimeOut();
}

void AdViewController::scheduleAdLoadTimeOut()
{
    // The house ad gets 20 s; every network view gets 10 s.
    double timeout = m_currentAd == m_adVellmark ? kHouseAdLoadTimeout : kLoadTimeout;
    platform::RunLoop::main().cancelPrevious(this, kAdLoadTimeOut);
    platform::RunLoop::main().performAfter(this, kAdLoadTimeOut, timeout, [this] {
        // A fired time-out with no load counts as a failure, which moves the queue on to the next
        // source.
        if (!m_isAdLoaded && m_currentAd)
            adProviderDidFailToLoadAd(m_currentAd.get());
    });
}

void AdViewController::adProviderDidLoadAd(const platform::View* adView)
{
    // Reports that come while paused, repeat a load, or come from a view other than the current
    // one are dropped.
    if (m_adsPaused || m_isAdLoaded || !adView || adView != m_currentAd.get())
        return;
    platform::RunLoop::main().cancelPrevious(this, kAdLoadTimeOut);
    m_isAdLoaded = true;
    addAdToParentView();
    // A success ends the pass, and the whole order starts over 60 s later.
    scheduleNewAdRefresh();
}

void AdViewController::adProviderDidFailToLoadAd(const platform::View* adView)
{
    // Unlike a load, a failure is taken even after the current view has loaded, and it asks the
    // next source.
    if (m_adsPaused || !adView || adView != m_currentAd.get())
        return;
    platform::RunLoop::main().cancelPrevious(this, kAdLoadTimeOut);
    loadNextAdProviderInQueue();
}

void AdViewController::addAdToParentView()
{
    if (!m_view)
        return;
    std::vector<std::shared_ptr<platform::View>> subviews = m_view->subviews();
    // Removes every other view, and the current one too when it has no ad loaded.
    for (const std::shared_ptr<platform::View>& subview : subviews)
        if (subview != m_currentAd || !m_isAdLoaded)
            subview->removeFromSuperview();
    if (!m_isAdLoaded || !m_currentAd) {
        m_view->setHidden(true);
        return;
    }
    m_view->setHidden(m_adViewHiddenFlag);
    // An ad that is already in the container keeps its place and does not slide again.
    if (m_currentAd->superview() == m_view.get())
        return;
    platform::Rect frame = m_currentAd->frame();
    // Out of sight above the container first, unless it is there already.
    if (frame.origin.y >= -10) {
        frame.origin.y -= frame.size.height;
        m_currentAd->setFrame(frame);
    }
    // The container gets its frame before the ad joins it, so the slide stays inside the clipped
    // area.
    m_view->setFrame(getParentViewFrameForAd(m_currentAd.get()));
    m_view->addSubview(m_currentAd);
    // The lambda holds its own reference, so the animated view stays alive even if m_currentAd
    // changes during the slide.
    std::shared_ptr<platform::View> ad = m_currentAd;
    platform::ViewAnimation::animate(kSlideDuration, [ad] {
        platform::Rect to = ad->frame();
        to.origin.y += to.size.height;
        ad->setFrame(to);
    });
}

bool AdViewController::isNetworkView(const platform::View* view, AdNetwork network) const
{
    auto found = m_networkViews.find(network);
    return view && found != m_networkViews.end() && found->second.get() == view;
}

platform::Rect AdViewController::getParentViewFrameForAd(const platform::View* adView) const
{
    // On a phone the container matches the banner height: 48 for InMobi and 50 for any other view.
    if (!platform::Screen::main().isTablet())
        return isNetworkView(adView, AdNetwork::InMobi) ? platform::Rect(0, 0, 320, 48) : platform::Rect(0, 0, 320, 50);
    if (isNetworkView(adView, AdNetwork::IAd))
        return platform::Rect(0, 0, 768, 66);
    // On a tablet, iAd gets 768 x 66; the house ad and the other networks get 728 x 90 at x 20;
    // any other view gets 748 x 110 at x 10.
    bool banner = (adView && adView == m_adVellmark.get());
    for (AdNetwork network : {AdNetwork::Mobclix, AdNetwork::MillennialMedia, AdNetwork::InMobi, AdNetwork::AdMob})
        banner = banner || isNetworkView(adView, network);
    return banner ? platform::Rect(20, 0, 728, 90) : platform::Rect(10, 0, 748, 110);
}

void AdViewController::pauseForFullScreenAdDisplay()
{
    // Pausing cancels the time-out, so an ad that covers the screen is not counted as failed.
    setAdsPaused(true);
    if (m_delegate)
        m_delegate->pauseForFullScreenAdDisplay();
}

void AdViewController::resumeAfterFullScreenAdDisplay()
{
    // Unpauses only while the app is in the foreground; in the background the pass below returns
    // at once.
    if (!m_didAppResignActive)
        setAdsPaused(false);
    // This pause came from the ad, so clearing the remembered pause lets the return to the
    // foreground unpause.
    m_adsPausedBeforeResignActive = false;
    if (m_delegate)
        m_delegate->resumeAnimations();
    // Starts a new pass, so the banner after a full-screen ad comes from the head of the order.
    startNewAdLoadingSeqence();
}

bool AdViewController::adNetworkViewActionShouldBegin(AdNetworkView& view, bool willLeaveApplication)
{
    (void)view;
    // Leaving the app pauses nothing here, since appWillResignActive does that; the answer is
    // always yes.
    if (!willLeaveApplication)
        pauseForFullScreenAdDisplay();
    return true;
}

void AdViewController::adNetworkViewActionDidFinish(AdNetworkView& view)
{
    (void)view;
    resumeAfterFullScreenAdDisplay();
}

// House-ad reports go through the same checks as the networks' reports.
void AdViewController::VellmarkAdRequestSucceeded(VellmarkAdView& view) { adProviderDidLoadAd(&view); }
void AdViewController::VellmarkAdRequestFailed(VellmarkAdView& view) { adProviderDidFailToLoadAd(&view); }

#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <string>

namespace platform {
class ViewController;
}

// The third-party banner networks the mediation can rotate through.
enum class AdNetwork { IAd, InMobi, Mobclix, MillennialMedia, AdMob };

class AdNetworkView;

// What a network's banner view reports to the mediation.
class AdNetworkViewDelegate {
public:
    virtual ~AdNetworkViewDelegate() = default;
    virtual void adNetworkViewDidLoadAd(AdNetworkView& view) = 0;
    virtual void adNetworkViewDidFailToLoadAd(AdNetworkView& view) = 0;
    // The ad is about to open a full-screen view (or, leaving the app, another program); answers whether
    // it may.
    virtual bool adNetworkViewActionShouldBegin(AdNetworkView& view, bool willLeaveApplication) = 0;
    // The full-screen view has closed.
    virtual void adNetworkViewActionDidFinish(AdNetworkView& view) = 0;
};

// One network's banner view, as its client library makes it.
class AdNetworkView : public platform::View {
public:
    explicit AdNetworkView(const platform::Rect& frame)
        : platform::View(frame)
    {
    }

    // Asks the network for a new ad; the answer comes through the delegate.
    virtual void requestAd() = 0;
    // Whether an ad has arrived and can be shown now.
    virtual bool hasLoadedAd() const { return false; }
    // Ends the ad under way and any refresh of the network's own.
    virtual void stop() { }

    AdNetworkViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(AdNetworkViewDelegate* delegate) { m_delegate = delegate; }

private:
    AdNetworkViewDelegate* m_delegate = nullptr;
};

// How one network's banner is placed.
struct AdBannerSpec {
    AdNetwork network = AdNetwork::IAd;
    platform::Rect frame;
    // The network's ad-unit code (its 728 x 90 or 320 x 48 unit), or its banner type.
    int adUnit = 0;
    // The placement identifier of the device kind.
    std::string placementId;
    // The controller full-screen ads are shown over.
    platform::ViewController* presentingController = nullptr;
};

// The banner clients available to the mediation.
class AdNetworkClients {
public:
    virtual ~AdNetworkClients() = default;
    // A new banner view of the network; none when the network has no client here.
    virtual std::shared_ptr<AdNetworkView> makeBannerView(const AdBannerSpec& spec) = 0;
    // Starts a network's client with its application id (once per mediation).
    virtual void startClient(AdNetwork network, const std::string& applicationId)
    {
        (void)network;
        (void)applicationId;
    }

    // No third-party network has a client on this platform: every one gives no view, and the mediation
    // moves on to the next source at once.
    static std::shared_ptr<AdNetworkClients> none();
};

#pragma once

// Scriptable banner networks for the mediation: each view writes down when it is asked for an ad, and a test
// answers for the network through the view's delegate, as the network's client would.

#include "AdMediation/AdNetworkView.h"
#include "AdMediation/AdViewController.h"
#include "Platform/Foundation/Clock.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ads {

inline const char* networkName(AdNetwork network)
{
    switch (network) {
    case AdNetwork::IAd:
        return "iad";
    case AdNetwork::InMobi:
        return "inmobi";
    case AdNetwork::Mobclix:
        return "mobclix2";
    case AdNetwork::MillennialMedia:
        return "millenialmedia";
    case AdNetwork::AdMob:
        return "admob";
    }
    return "?";
}

// One ask for an ad: which network, and when (monotonic seconds).
struct AdAsk {
    std::string network;
    double at = 0;
};

class FakeAdView : public AdNetworkView {
public:
    FakeAdView(AdNetwork network, const platform::Rect& frame, std::vector<AdAsk>& asks)
        : AdNetworkView(frame)
        , m_network(network)
        , m_asks(asks)
    {
    }

    void requestAd() override { m_asks.push_back({networkName(m_network), platform::Clock::monotonic()}); }
    bool hasLoadedAd() const override { return loaded; }
    void stop() override { stopped = true; }

    // The network's answers.
    void load()
    {
        loaded = true;
        if (delegate())
            delegate()->adNetworkViewDidLoadAd(*this);
    }
    void fail()
    {
        if (delegate())
            delegate()->adNetworkViewDidFailToLoadAd(*this);
    }
    bool openFullScreen(bool leavingApp = false)
    {
        return delegate() && delegate()->adNetworkViewActionShouldBegin(*this, leavingApp);
    }
    void closeFullScreen()
    {
        if (delegate())
            delegate()->adNetworkViewActionDidFinish(*this);
    }

    AdNetwork network() const { return m_network; }
    bool loaded = false;
    bool stopped = false;

private:
    AdNetwork m_network;
    std::vector<AdAsk>& m_asks;
};

// Clients for the networks named; the others have none. Views are kept here too, so a test can answer for
// them and see what the controller did to them.
class FakeAdNetworks : public AdNetworkClients {
public:
    explicit FakeAdNetworks(std::set<AdNetwork> available)
        : m_available(std::move(available))
    {
    }

    std::shared_ptr<AdNetworkView> makeBannerView(const AdBannerSpec& spec) override
    {
        if (!m_available.contains(spec.network))
            return nullptr;
        auto view = std::make_shared<FakeAdView>(spec.network, spec.frame, asks);
        views[spec.network] = view;
        specs[spec.network] = spec;
        return view;
    }
    void startClient(AdNetwork network, const std::string& applicationId) override
    {
        started.push_back(std::string(networkName(network)) + ":" + applicationId);
    }

    FakeAdView& view(AdNetwork network) { return *views.at(network); }
    std::vector<std::string> askedNetworks() const
    {
        std::vector<std::string> names;
        for (const AdAsk& ask : asks)
            names.push_back(ask.network);
        return names;
    }

    std::vector<AdAsk> asks;
    std::map<AdNetwork, std::shared_ptr<FakeAdView>> views;
    std::map<AdNetwork, AdBannerSpec> specs;
    std::vector<std::string> started;

private:
    std::set<AdNetwork> m_available;
};

// The scene's side: counts what the controller tells it.
struct FakeAdDelegate : AdViewControllerDelegate {
    void pauseForFullScreenAdDisplay() override { ++pauses; }
    void resumeAnimations() override { ++resumes; }
    int pauses = 0;
    int resumes = 0;
};

} // namespace ads

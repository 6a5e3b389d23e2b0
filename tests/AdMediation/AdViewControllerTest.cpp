// The mediation on the manual clock with scriptable networks: the order and its time-outs, the restart, the
// container and its slide, the pause rules and full-screen ads.
#include "AdMediation/FakeAdNetworks.h"

#include "AdMediation/AdProvider.h"
#include "AdMediation/AdViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ads;
using Strings = std::vector<std::string>;

TEST(AdProviderTest, KeysMakeProviders)
{
    struct Row {
        const char* key;
        int32_t id; // 0: no provider
        const char* url;
    };
    const Row rows[] = {
        {"iad", AdProvider::kIAd, ""},
        {"IAD", AdProvider::kIAd, ""},
        {"InMobi", AdProvider::kInMobi, ""},
        {"mobclix2", AdProvider::kMobclix, ""},
        {"MillenialMedia", AdProvider::kMillennialMedia, ""},
        {"AdMob", AdProvider::kAdMob, ""},
        {"vellmark:http://h/p", AdProvider::kHouseAd, "http://h/p"},
        // The address keeps its case; only the prefix is compared without it.
        {"VellmarkP:HTTP://Ads.Example/X?A=B", AdProvider::kHouseAdWithDeviceParameters, "HTTP://Ads.Example/X?A=B"},
        {"VELLMARK:https://a.example/Ad", AdProvider::kHouseAd, "https://a.example/Ad"},
        {"vellmark", 0, ""},
        {"mobclix", 0, ""},
        {" iad", 0, ""},
        {"", 0, ""},
    };
    for (const Row& row : rows) {
        std::optional<AdProvider> provider = AdProvider::providerFromString(row.key);
        if (row.id == 0) {
            EXPECT_FALSE(provider) << row.key;
            continue;
        }
        ASSERT_TRUE(provider) << row.key;
        EXPECT_EQ(provider->providerId, row.id) << row.key;
        EXPECT_EQ(provider->providerUrl, row.url) << row.key;
    }
}

class AdViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual(1000);
        container = std::make_shared<platform::View>(platform::Rect(10, 0, 748, 110));
    }
    void TearDown() override
    {
        controller.reset();
        platform::RunLoop::main().runFor(1);
    }

    void start(const std::optional<Strings>& order,
        std::set<AdNetwork> available = {AdNetwork::IAd, AdNetwork::InMobi, AdNetwork::Mobclix,
            AdNetwork::MillennialMedia, AdNetwork::AdMob})
    {
        networks = std::make_shared<FakeAdNetworks>(std::move(available));
        start0 = platform::Clock::monotonic();
        controller = std::make_unique<AdViewController>(&scene, order, networks);
        controller->setAdParentView(container);
    }
    static void runFor(double seconds) { platform::RunLoop::main().runFor(seconds); }
    double since() const { return platform::Clock::monotonic() - start0; }
    // When each ask came, from the start.
    std::vector<double> askTimes() const
    {
        std::vector<double> times;
        for (const AdAsk& ask : networks->asks)
            times.push_back(ask.at - start0);
        return times;
    }

    FakeAdDelegate scene;
    std::shared_ptr<platform::View> container;
    std::shared_ptr<FakeAdNetworks> networks;
    std::unique_ptr<AdViewController> controller;
    double start0 = 0;
};

// The built-in order with every network failing or silent: each is asked after the one before failed or
// timed out, a late load of a timed-out network is ignored, and a new pass starts 60 s after the last.
TEST_F(AdViewControllerTest, TheDefaultOrderWalksOnThroughFailuresAndTimeOuts)
{
    start(std::nullopt);
    EXPECT_EQ(controller->adProviders(), (Strings{"iad", "inmobi", "admob", "millenialmedia"}));
    ASSERT_EQ(networks->askedNetworks(), (Strings{"iad"}));
    runFor(2);
    networks->view(AdNetwork::IAd).fail();
    ASSERT_EQ(networks->askedNetworks(), (Strings{"iad", "inmobi"}));
    // Silent for its 10 s: the next network is asked.
    runFor(9.5);
    EXPECT_EQ(networks->asks.size(), 2u);
    runFor(0.5);
    ASSERT_EQ(networks->askedNetworks(), (Strings{"iad", "inmobi", "admob"}));
    // Too late: the banner that timed out shows nothing.
    networks->view(AdNetwork::InMobi).load();
    EXPECT_FALSE(controller->isAdLoaded());
    EXPECT_TRUE(container->subviews().empty());
    networks->view(AdNetwork::AdMob).fail();
    runFor(10);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"iad", "inmobi", "admob", "millenialmedia"}));
    EXPECT_EQ(askTimes(), (std::vector<double>{0, 2, 12, 12}));
    // The last one timed out at 22 s; the next pass starts 60 s later, from the head.
    runFor(59.5);
    EXPECT_TRUE(controller->adProvidersQueue().empty());
    runFor(1);
    // The iAd banner, made already, waits for its own answer.
    EXPECT_EQ(controller->currentAd().get(), &networks->view(AdNetwork::IAd));
    EXPECT_EQ(controller->adProvidersQueue().size(), 3u);
    networks->view(AdNetwork::IAd).fail();
    EXPECT_EQ(networks->askedNetworks().back(), "inmobi");
    EXPECT_DOUBLE_EQ(askTimes().back(), 82.5);
    EXPECT_TRUE(container->isHidden());
}

// A network that loads slides its banner into the container; the next pass starts 60 s later.
TEST_F(AdViewControllerTest, ALoadedBannerSlidesInAndAPassFollowsAMinuteLater)
{
    start(Strings{"unknown", "inmobi", "admob"});
    FakeAdView& inmobi = networks->view(AdNetwork::InMobi);
    EXPECT_EQ(networks->specs.at(AdNetwork::InMobi).frame, platform::Rect(0, 0, 728, 90));
    EXPECT_EQ(networks->specs.at(AdNetwork::InMobi).adUnit, 11);
    runFor(3);
    inmobi.load();
    EXPECT_TRUE(controller->isAdLoaded());
    ASSERT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(container->subviews()[0].get(), &inmobi);
    EXPECT_EQ(container->frame(), platform::Rect(20, 0, 728, 90));
    EXPECT_FALSE(container->isHidden());
    EXPECT_TRUE(container->clipsToBounds());
    // It starts above the container and slides down by its height.
    EXPECT_EQ(inmobi.frame().origin.y, -90);
    runFor(0.5);
    EXPECT_EQ(inmobi.frame().origin.y, 0);
    // No time-out fails a loaded banner; a minute later the head of the order is asked again.
    runFor(59);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi"}));
    runFor(1);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi", "inmobi"}));
    // The banner stays while the new pass asks; its reload does not slide it again.
    inmobi.load();
    EXPECT_EQ(inmobi.frame().origin.y, 0);
    EXPECT_EQ(container->subviews().size(), 1u);
}

// Asking for the next provider later: it comes 10 s on, unless the ads are paused meanwhile.
TEST_F(AdViewControllerTest, TheNextProviderCanBeAskedTenSecondsLater)
{
    start(Strings{"inmobi", "admob", "millenialmedia"});
    runFor(1);
    networks->view(AdNetwork::InMobi).load();
    controller->scheduleNextAdProviderInQueue();
    runFor(9.9);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi"}));
    runFor(0.1);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi", "admob"}));
    EXPECT_DOUBLE_EQ(askTimes().back(), 11);

    networks->view(AdNetwork::AdMob).load();
    controller->scheduleNextAdProviderInQueue();
    controller->setAdsPaused(true);
    runFor(20);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi", "admob"}));
}

// The container per device kind and network.
TEST_F(AdViewControllerTest, TheContainerFitsTheNetworksBanner)
{
    struct Row {
        const char* device;
        AdNetwork network;
        platform::Rect frame;
    };
    const Row rows[] = {
        {"tablet", AdNetwork::IAd, {0, 0, 768, 66}},
        {"tablet", AdNetwork::AdMob, {20, 0, 728, 90}},
        {"tablet", AdNetwork::MillennialMedia, {20, 0, 728, 90}},
        {"phone", AdNetwork::InMobi, {0, 0, 320, 48}},
        {"phone", AdNetwork::MillennialMedia, {0, 0, 320, 50}},
        {"phone-retina", AdNetwork::AdMob, {0, 0, 320, 50}},
    };
    for (const Row& row : rows) {
        platform::Screen::configure(row.device);
        start(Strings{networkName(row.network)});
        networks->view(row.network).load();
        EXPECT_EQ(container->frame(), row.frame) << row.device << " " << networkName(row.network);
    }
}

// Hiding keeps loading with the container hidden; showing shows it only with a loaded banner.
TEST_F(AdViewControllerTest, TheHiddenFlagHidesTheContainerOnly)
{
    start(Strings{"admob"});
    controller->setAdViewHiddenFlag(false);
    EXPECT_TRUE(container->isHidden()); // nothing loaded yet
    controller->setAdViewHiddenFlag(true);
    networks->view(AdNetwork::AdMob).load();
    EXPECT_TRUE(controller->isAdLoaded());
    EXPECT_EQ(container->subviews().size(), 1u);
    EXPECT_TRUE(container->isHidden());
    controller->setAdViewHiddenFlag(false);
    EXPECT_FALSE(container->isHidden());
}

// Pausing cancels the time-out and the restart; a pause of the scene's survives the app going to the
// background and back, and only showing the ads again lifts it.
TEST_F(AdViewControllerTest, PausesAndResumes)
{
    start(Strings{"inmobi", "admob"});
    controller->setAdsPaused(true);
    runFor(200);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi"}));
    networks->view(AdNetwork::InMobi).load();
    EXPECT_FALSE(controller->isAdLoaded()); // paused: no reactions

    controller->appWillResignActive();
    controller->appWillBecameActive();
    runFor(100);
    EXPECT_EQ(networks->asks.size(), 1u);

    controller->showAds(true);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi", "inmobi"}));

    // Without the scene's pause the app's return starts a fresh pass.
    controller->appWillResignActive();
    runFor(100);
    EXPECT_EQ(networks->asks.size(), 2u);
    controller->appWillBecameActive();
    EXPECT_EQ(networks->askedNetworks(), (Strings{"inmobi", "inmobi", "inmobi"}));

    // Hidden by the scene, then the app leaves and returns: still paused until shown.
    controller->showAds(false);
    controller->appWillResignActive();
    controller->appWillBecameActive();
    runFor(100);
    EXPECT_EQ(networks->asks.size(), 3u);
    controller->showAds(true);
    EXPECT_EQ(networks->asks.size(), 4u);
}

// A full-screen ad pauses the ads and the scene; its end resumes both and starts a pass. An ad that
// leaves the app pauses nothing.
TEST_F(AdViewControllerTest, AFullScreenAdPausesTheScene)
{
    start(Strings{"iad", "admob"});
    FakeAdView& iad = networks->view(AdNetwork::IAd);
    iad.load();
    EXPECT_TRUE(iad.openFullScreen(true));
    EXPECT_EQ(scene.pauses, 0);
    EXPECT_FALSE(controller->adsPaused());

    EXPECT_TRUE(iad.openFullScreen(false));
    EXPECT_EQ(scene.pauses, 1);
    EXPECT_TRUE(controller->adsPaused());
    runFor(120); // the restart was cancelled
    EXPECT_EQ(networks->asks.size(), 1u);
    iad.closeFullScreen();
    EXPECT_EQ(scene.resumes, 1);
    EXPECT_FALSE(controller->adsPaused());
    // The banner has its ad: it is shown again at once, without a new ask.
    EXPECT_TRUE(controller->isAdLoaded());
    EXPECT_EQ(networks->asks.size(), 1u);
}

// Without any network client (the app here) and without a known key alike, nothing shows and a new pass is
// tried every minute.
TEST_F(AdViewControllerTest, NoSourceRetriesEveryMinute)
{
    for (const std::optional<Strings>& order : {std::optional<Strings>(), std::optional<Strings>(Strings{"x", "y"})}) {
        start(order, {});
        EXPECT_FALSE(controller->currentAd());
        EXPECT_TRUE(controller->adProvidersQueue().empty());
        runFor(60);
        runFor(60);
        EXPECT_FALSE(controller->isAdLoaded());
        EXPECT_TRUE(container->subviews().empty());
    }
    // The same controller keeps retrying: with the order changed it picks up a network at the next pass.
    start(Strings{"x"});
    controller->setNewAdProviders(Strings{"admob"});
    EXPECT_TRUE(networks->asks.empty());
    runFor(60);
    EXPECT_EQ(networks->askedNetworks(), (Strings{"admob"}));
}

// A released controller leaves no view able to call it; the networks' own work is stopped.
TEST_F(AdViewControllerTest, ReleaseDetachesEveryView)
{
    start(Strings{"iad", "mobclix2", "millenialmedia"});
    networks->view(AdNetwork::IAd).fail();
    networks->view(AdNetwork::Mobclix).fail();
    EXPECT_EQ(networks->started, (Strings{"mobclix2:"}));
    controller.reset();
    for (auto& [network, view] : networks->views) {
        EXPECT_EQ(view->delegate(), nullptr) << networkName(network);
        EXPECT_TRUE(view->stopped) << networkName(network);
        view->load(); // nobody hears it
    }
    runFor(120);
    EXPECT_EQ(networks->asks.size(), 3u);
}

} // namespace

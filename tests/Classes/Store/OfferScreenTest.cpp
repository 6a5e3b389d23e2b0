// The offer screen over a presenter in an offscreen window, tapped as a player does: pack mode with grid
// apps (layout, refresh cycling, install keeping the pending offer), offer mode with an offer-wall offer
// (the reward item, the refresh spinner and its notifications, install through the source).
#include "Classes/Store/AppCircleOffer.h"
#include "Classes/Store/AppCircleOfferView.h"
#include "Classes/Store/AppCircleOffers.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/PurchasePack.h"
#include "Classes/Store/TapJoyOffers.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"

#include "OfferFixture.h"

#include <algorithm>

namespace {

using platform::RunLoop;

std::shared_ptr<AppCircleOffer> gridOffer(const std::string& id)
{
    auto offer = std::make_shared<AppCircleOffer>();
    offer->setIsAppsGridOffer(true);
    offer->setAppId(id);
    offer->setAppName(id + " &amp; friends");
    offer->setReferralUrl("https://store.example/" + id);
    offer->setAppIcon(std::make_shared<platform::Image>(4, 4, std::vector<uint8_t>(64, 255)));
    return offer;
}

class OfferScreenTest : public OfferFixture {
protected:
    void TearDown() override
    {
        screen.reset();
        presenter.reset();
        window.reset();
        OfferFixture::TearDown();
    }
    void open(const std::string& device, std::shared_ptr<AppCircleOffer> offer, std::shared_ptr<PurchasePack> pack)
    {
        useStoreDevice(device);
        PurchasePacks::setSharedPurchasePacks(
            std::make_shared<TavPurchasePacks>(device == "tablet" ? TavPurchasePacks::DeviceKind::Tablet
                                                                  : TavPurchasePacks::DeviceKind::Phone,
                TavPurchasePacks::ProductPrefixes{}));
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        presenter = std::make_shared<platform::ViewController>();
        window->addSubview(presenter->view());
        bool tablet = device == "tablet";
        screen = std::make_shared<AppCircleOfferView>(tablet ? AppCircleOfferView::kTabletNib
                                                             : AppCircleOfferView::kPhoneNib,
            offer);
        screen->setCharacterStatus(status);
        if (pack)
            screen->setPurchasePack(pack);
        else
            screen->setFlurryOfferCookies(AppCircleOffers::getUserCookiesForOffer("tube3", 1));
        presenter->presentModalViewController(screen, true);
        RunLoop::main().runFor(platform::ViewController::kModalDuration + 0.1);
    }
    void tapAt(platform::Point p)
    {
        window->touchInput().contactDown(1, p);
        window->touchInput().contactUp(1, p);
        RunLoop::main().runPending();
    }
    void tap(const platform::View& view) { tapAt(view.convertPointToWindow(view.bounds().center())); }
    std::shared_ptr<PurchasePack> packWithOffers(const std::vector<std::string>& apps)
    {
        auto pack = PurchasePacks::sharedPacks()->getPackWithId("com.mimblet.tavrinhd.refilltube2");
        if (!pack)
            pack = PurchasePacks::sharedPacks()->getPackWithId("com.mimblet.tavrin.refilltube2");
        pack->setPrice(0.99f);
        std::vector<std::shared_ptr<AppCircleOffer>> offers;
        for (const auto& id : apps)
            offers.push_back(gridOffer(id));
        pack->setOffersArray(offers);
        return pack;
    }

    std::shared_ptr<TavStatus> status = std::make_shared<TavStatus>();
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> presenter;
    std::shared_ptr<AppCircleOfferView> screen;
};

// Pack mode lays the pack's goods out evenly on the panel with "+N" under each, shows one app at a time,
// and refresh steps through the apps and round again (one app: the same again).
TEST_F(OfferScreenTest, PackModeShowsTheGoodsAndCyclesTheApps)
{
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        open(device, nullptr, packWithOffers({"qza", "qzb", "qzc"}));
        const bool tablet = std::string(device) == "tablet";
        EXPECT_EQ(screen->downloadAndBuyTextView()->text(), "Download and get:");
        platform::Rect panel = screen->offeredItemsImageView()->frame();
        EXPECT_EQ(panel.height(), tablet ? 300 : 150) << "the panel's own height";
        // One good (75 green): centred on half the panel's width, "+75" 2 points under it.
        const auto& parts = screen->offeredItemsImageView()->subviews();
        ASSERT_EQ(parts.size(), 2u);
        platform::Rect item = parts[0]->frame();
        platform::Rect amount = parts[1]->frame();
        EXPECT_EQ(item.minY(), tablet ? 80 : 43);
        EXPECT_NEAR(item.center().x, std::trunc(panel.width() / 2), 1.0);
        EXPECT_EQ(amount.minY(), std::trunc(item.maxY() + 2));
        EXPECT_NEAR(amount.center().x, item.center().x, 1.0);

        EXPECT_EQ(screen->offerLblTitle()->text(), "qza & friends");
        EXPECT_FALSE(screen->btnRefresh()->isHidden());
        std::vector<std::string> shown;
        for (int i = 0; i < 4; ++i) {
            tap(*screen->btnRefresh());
            shown.push_back(screen->flurryOffer()->appId());
        }
        EXPECT_EQ(shown, (std::vector<std::string>{"qzb", "qzc", "qza", "qzb"}));
        EXPECT_TRUE(opened.empty()) << "refreshing installs nothing";
        screen.reset();
    }
    open("phone", nullptr, packWithOffers({"qzonly"}));
    EXPECT_FALSE(screen->btnRefresh()->isHidden());
    tap(*screen->btnRefresh());
    EXPECT_EQ(screen->flurryOffer()->appId(), "qzonly");
}

// Install keeps the pending offer before the store page opens, even when it then cannot open; a touch
// anywhere in the top left 320 x 480 installs (on a tablet too), the install button as well.
TEST_F(OfferScreenTest, InstallKeepsThePendingOffer)
{
    application->setUrlOpener(std::make_unique<platform::UrlOpener>(
        [this](const std::vector<std::string>& argv) {
            opened.push_back(argv.back());
            return false;
        },
        [](const std::string&) { return false; }));
    open("tablet", nullptr, packWithOffers({"qza", "qzb"}));
    tapAt({10, 10});
    EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/qza"});
    AppsGridOffers::resetSharedOffers();
    EXPECT_EQ(AppsGridOffers::sharedOffers()->pendingRewards(),
        (std::map<std::string, std::string>{{"qza", screen->purchasePack()->packId()}}));
    tap(*screen->btnRefresh());
    tap(*screen->offerBtn());
    EXPECT_EQ(opened.back(), "https://store.example/qzb");
    EXPECT_TRUE(presenter->modalViewController()) << "the screen stays open";
}

// Offer mode: the reward item of the cookies with "+N" to its left; an offer-wall refresh spins until the
// wall answers, a late answer changes nothing; install opens the offer through its source.
TEST_F(OfferScreenTest, OfferModeWithAnOfferWallOffer)
{
    auto offer = std::make_shared<AppCircleOffer>();
    offer->setIsTapJoyOffer(true);
    offer->setAppName("Puzzle");
    offer->setReferralUrl("https://wall.example/p");
    open("phone", offer, nullptr);
    EXPECT_EQ(screen->downloadAndBuyTextView()->text(), "Download and launch the app to get:");
    platform::Rect item = screen->offeredItem()->frame();
    EXPECT_EQ(item.origin, (platform::Point{175 + 15, 238 + 15}));
    EXPECT_EQ(item.size, platform::Image::sizeOf(PurchasePacks::sharedPacks()->getItemImageFromId("tube3")));

    tap(*screen->btnRefresh());
    EXPECT_TRUE(screen->spinRefresh()->isAnimating());
    EXPECT_TRUE(screen->btnRefresh()->isHidden());
    EXPECT_EQ(wall->count("featuredApp"), 1u);
    platform::NotificationCenter::defaultCenter().post(TapJoyOffers::kLoadFailedNotification);
    EXPECT_FALSE(screen->spinRefresh()->isAnimating());
    EXPECT_FALSE(screen->btnRefresh()->isHidden());
    auto late = std::make_shared<AppCircleOffer>();
    late->setIsTapJoyOffer(true);
    late->setAppName("Late");
    platform::NotificationCenter::defaultCenter().post(TapJoyOffers::kLoadSuccessNotification, late);
    EXPECT_EQ(screen->offerLblTitle()->text(), "Puzzle") << "nothing was awaited";

    platform::Clock::advance(2.0);
    tap(*screen->btnRefresh());
    FakeOfferWallClient::answerFeaturedApp(platform::OfferWallFeaturedApp{"", "Racer", "https://wall.example/r"});
    EXPECT_EQ(screen->offerLblTitle()->text(), "Racer");
    EXPECT_FALSE(screen->spinRefresh()->isAnimating());

    tap(*screen->offerBtn());
    EXPECT_EQ(opened, std::vector<std::string>{"https://wall.example/r"});
    EXPECT_EQ(status->tapJoyLastPendingReward(), std::optional<std::string>("tube3"));
}

// Offer mode stands its reward (the item and its "+N" left of it) on the layout's light card, clear of the
// explanation line above; pack mode, whose goods have their own panel, never shows the card.
TEST_F(OfferScreenTest, AnOffersRewardStandsOnItsCard)
{
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        auto offer = std::make_shared<AppCircleOffer>();
        offer->setIsTapJoyOffer(true);
        offer->setAppName("Puzzle");
        open(device, offer, nullptr);
        std::shared_ptr<platform::ImageView> card = screen->offeredItemCard();
        ASSERT_TRUE(card);
        EXPECT_FALSE(card->isHidden());
        platform::Rect item = screen->offeredItem()->frame();
        const auto& views = screen->view()->subviews();
        auto at = [&](const platform::View* v) {
            return std::find_if(views.begin(), views.end(), [v](const auto& s) { return s.get() == v; })
                - views.begin();
        };
        const platform::View* amount = nullptr;
        for (const auto& v : views)
            if (auto* image = dynamic_cast<platform::ImageView*>(v.get());
                image && image->image() && v->frame().maxX() == item.minX() && v.get() != card.get())
                amount = v.get();
        ASSERT_NE(amount, nullptr) << "the \"+N\" left of the item";
        EXPECT_EQ(card->frame().intersection(amount->frame()), amount->frame());
        EXPECT_EQ(card->frame().intersection(item), item);
        EXPECT_LT(at(card.get()), at(amount));
        EXPECT_LT(at(card.get()), at(screen->offeredItem().get()));
        EXPECT_LE(screen->downloadAndBuyTextView()->frame().maxY(), card->frame().minY());
        screen.reset();

        open(device, nullptr, packWithOffers({"qza"}));
        ASSERT_TRUE(screen->offeredItemCard());
        EXPECT_TRUE(screen->offeredItemCard()->isHidden());
        screen.reset();
    }
}

} // namespace

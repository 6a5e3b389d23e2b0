// The store screen against the stand-in store with scripted outcomes, on the manual clock in an offscreen
// window: which buttons it shows and where, their prices in the store's locale, buying and crediting, every
// failure's alert, purchases an earlier run left unfinished, a product the app does not sell, and a store
// that never answers.
#include "Classes/Store/CharacterStatus.h"
#include "Classes/Store/TavPurchase.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Services/PaymentAuthorizer.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"
#include "Support/EventLog.h"
#include "Support/TemporaryHome.h"

#include "StoreDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::RunLoop;
using Counts = std::array<int32_t, 4>;

constexpr int32_t kUnlimited = 201105059;

// The lab's side: it owns the screen while it is open and lets it go when told that it closed.
class Presenter : public platform::ViewController, public PurchaseWithOffersDelegate {
public:
    std::shared_ptr<TavStatus> status = std::make_shared<TavStatus>();
    std::shared_ptr<PurchaseWithOffers> screen;
    int closes = 0;

    std::shared_ptr<CharacterStatus> getCharacterStatus() override { return status; }
    TapJoyOffers* getTapJoyOffers() override { return nullptr; }
    void closePurchase() override
    {
        ++closes;
        screen.reset();
    }
};

// A store that never answers a price request.
class SilentStore : public TavPurchase {
public:
    using TavPurchase::TavPurchase;
    int requests = 0;

protected:
    void startProductsRequest(const std::set<std::string>&) override { ++requests; }
};

struct Product {
    const char* suffix;
    double price;
    const char* locale = "en_US";
};

const std::vector<Product> kAllProducts = {{"refilltube1", 0.99}, {"refillalltubes", 1.99}, {"inifinity", 4.99}};

class PurchaseScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual();
        platform::Paths::setResources(TAVRIN_RESOURCES);
        use("tablet");
    }
    void TearDown() override
    {
        if (auto alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        presenter.reset();
        window.reset();
        RunLoop::main().runPending();
        queue.reset();
    }

    static void use(const std::string& device) { useStoreDevice(device); }
    std::string prefix() const { return platform::Screen::main().isTablet() ? "test.tavrinhd." : "test.tavrin."; }

    // The device, the catalogue, the store's products and the queue (which reads what an earlier run left).
    void openStore(const std::string& device = "tablet", const std::vector<Product>& products = kAllProducts)
    {
        use(device);
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        presenter = std::make_shared<Presenter>();
        window->addSubview(presenter->view());
        PurchasePacks::setSharedPurchasePacks(std::make_shared<TavPurchasePacks>(platform::Screen::main().isTablet()
                ? TavPurchasePacks::DeviceKind::Tablet
                : TavPurchasePacks::DeviceKind::Phone,
            TavPurchasePacks::ProductPrefixes{"test.tavrin", "test.tavrinhd"}));
        platform::Value table = platform::Value::array();
        for (const Product& p : products) {
            platform::Value product = platform::Value::dictionary();
            product.set("id", prefix() + p.suffix);
            product.set("price", p.price);
            product.set("priceLocale", p.locale);
            table.append(product);
        }
        catalog = (home.path() / "products.json").string();
        ASSERT_TRUE(platform::Json::write(catalog, table));
        queue = std::make_unique<platform::PaymentQueue>(
            platform::PaymentQueue::Configuration{(home.path() / "Library/Store").string(), catalog, authorizer,
                [this] { return paymentsAllowed; }});
    }

    // What an earlier run left in the queue: purchased transactions it never finished.
    void leaveUnfinished(const std::vector<std::string>& productIdentifiers)
    {
        platform::Value unfinished = platform::Value::array();
        int n = 0;
        for (const auto& id : productIdentifiers) {
            platform::Value t = platform::Value::dictionary();
            t.set("id", "earlier" + std::to_string(++n));
            t.set("productIdentifier", id);
            t.set("quantity", 1);
            t.set("state", 1);
            t.set("date", 1000.0);
            unfinished.append(t);
        }
        platform::Value root = platform::Value::dictionary();
        root.set("unfinished", unfinished);
        root.set("completed", platform::Value::array());
        fs::create_directories(home.path() / "Library/Store");
        ASSERT_TRUE(platform::Json::write((home.path() / "Library/Store/transactions.json").string(), root));
    }

    // Opens the screen as the lab does and lets the store answer.
    template <typename Screen = TavPurchase> std::shared_ptr<Screen> present(int32_t type = 4)
    {
        auto screen = std::make_shared<Screen>(platform::Screen::main().isTablet() ? TavPurchase::kTabletNib
                                                                                   : TavPurchase::kPhoneNib,
            type, PurchaseWithOffers::Store{queue.get(), catalog, [this] { return paymentsAllowed; }});
        screen->setDelegate(presenter.get());
        presenter->screen = screen;
        presenter->presentModalViewController(screen, true);
        RunLoop::main().runFor(platform::ViewController::kModalDuration + 0.1);
        return screen;
    }

    void tap(const platform::View& view)
    {
        platform::Point p = view.convertPointToWindow(view.bounds().center());
        window->touchInput().contactDown(1, p);
        window->touchInput().contactUp(1, p);
    }
    void tapAlertButton()
    {
        auto alert = platform::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        tap(*alert->buttonViewAtIndex(0));
        RunLoop::main().runPending();
    }
    PurchaseButton* buttonWithTag(const PurchaseWithOffers& screen, int tag)
    {
        for (const auto& b : screen.purchaseButtons().value_or(std::vector<std::shared_ptr<PurchaseButton>>{}))
            if (b->tag() == tag)
                return b.get();
        return nullptr;
    }
    std::vector<int> tags(const PurchaseWithOffers& screen)
    {
        std::vector<int> t;
        for (const auto& b : screen.purchaseButtons().value_or(std::vector<std::shared_ptr<PurchaseButton>>{}))
            t.push_back(b->tag());
        return t;
    }
    static Counts countsOf(const TavStatus& s)
    {
        return {s.tube1Count(), s.tube2Count(), s.tube3Count(), s.tube4Count()};
    }
    static Counts pendingOf(const TavStatus& s)
    {
        return {s.pendingRewardTubeCount(0), s.pendingRewardTubeCount(1), s.pendingRewardTubeCount(2),
            s.pendingRewardTubeCount(3)};
    }
    static std::string logText()
    {
        std::ifstream in(platform::Paths::home() + "/Library/Logs/tavrin.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TemporaryHome home{"purchase-screen"};
    std::string catalog;
    bool paymentsAllowed = true;
    std::shared_ptr<platform::ScriptedPaymentAuthorizer> authorizer
        = std::make_shared<platform::ScriptedPaymentAuthorizer>();
    std::unique_ptr<platform::PaymentQueue> queue;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<Presenter> presenter;
};

// A single-tube refill bought from its button: the tube and its pending count grow by the pack, the paid flag
// is set and saved, the screen closes once and goes away, and the purchase is logged as started and completed.
// Taps while the purchase is in progress buy nothing more.
TEST_F(PurchaseScreenTest, BuyingATubeCreditsItSavesAndCloses)
{
    openStore();
    auto screen = present();
    std::weak_ptr<TavPurchase> weak = screen;
    ASSERT_EQ(tags(*screen), (std::vector<int>{4, 1, kUnlimited}));
    EXPECT_EQ(screen->btnBuyOne().get(), buttonWithTag(*screen, 4));
    EXPECT_EQ(screen->btnBuyAll().get(), buttonWithTag(*screen, 1));

    tap(*screen->btnBuyOne());
    EXPECT_EQ(screen->lblTitle()->text(), "Purchase in progress");
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    EXPECT_TRUE(screen->btnBuyAll()->isHidden());
    EXPECT_FALSE(screen->btnExit()->isHidden());
    screen->buttonSelected(screen->btnBuyAll().get());
    EXPECT_EQ(queue->transactions().size(), 1u);
    screen.reset();

    RunLoop::main().runPending();
    EXPECT_EQ(presenter->closes, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(presenter->modalViewController(), nullptr);
    EXPECT_EQ(countsOf(*presenter->status), (Counts{75, 0, 0, 0}));
    EXPECT_EQ(pendingOf(*presenter->status), (Counts{75, 0, 0, 0}));
    EXPECT_TRUE(presenter->status->pendingRewardsContainsPaidItem());
    EXPECT_TRUE(queue->transactions().empty());
    EXPECT_EQ(authorizer->authorizations(), 1);

    auto saved = TavStatus::loadStatus();
    EXPECT_EQ(countsOf(*saved), (Counts{75, 0, 0, 0}));
    EXPECT_TRUE(saved->pendingRewardsContainsPaidItem());
    EXPECT_EQ(readEventLog(),
        (std::vector<LoggedEvent>{{0, "InAppPurchaseStarted", {{"purchaseItem", "tube1"}}},
            {0, "InAppPurchaseCompleted", {{"purchaseItem", "test.tavrinhd.refilltube1"}}}}));
}

// The buttons are those of the products the store returned, in one stack centred on the screen; with
// payments off, none is made and only the way out is left.
TEST_F(PurchaseScreenTest, ButtonsFollowTheStoresProductsInOneCentredStack)
{
    struct Case {
        const char* device;
        std::vector<Product> products;
        bool payments;
        std::vector<int> tags;
        std::vector<double> ys;
        double x, width, height;
    };
    const Case cases[] = {
        {"tablet", kAllProducts, true, {4, 1, kUnlimited}, {183, 443, 703}, 130, 556, 258},
        {"phone", kAllProducts, true, {4, 1, kUnlimited}, {75.5, 205.5, 335.5}, 40, 278, 129},
        {"tablet", {{"inifinity", 4.99}}, true, {kUnlimited}, {443}, 130, 556, 258},
        {"phone", {{"refillalltubes", 1.99}, {"refilltube1", 0.99}}, true, {4, 1}, {140.5, 270.5}, 40, 278, 129},
        {"phone", kAllProducts, false, {}, {}, 40, 278, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.tags.size()) + " buttons");
        paymentsAllowed = c.payments;
        openStore(c.device, c.products);
        auto screen = present();
        ASSERT_TRUE(screen->purchaseButtons());
        EXPECT_EQ(tags(*screen), c.tags);
        for (size_t i = 0; i < c.ys.size(); ++i) {
            const auto& button = (*screen->purchaseButtons())[i];
            EXPECT_EQ(button->frame(), platform::Rect(c.x, c.ys[i], c.width, c.height));
            EXPECT_EQ(button->superview(), screen->view().get());
            EXPECT_FALSE(button->isHidden());
        }
        EXPECT_FALSE(screen->activityIndicator()->isAnimating());
        EXPECT_EQ(screen->lblTitle()->text(), "");
        EXPECT_FALSE(screen->btnExit()->isHidden());
        tap(*screen->btnExit());
        RunLoop::main().runPending();
        EXPECT_EQ(presenter->closes, 1);
        screen.reset(); // the screen lets go of the queue before the queue goes
        TearDown();
        SetUp();
    }
}

// Prices on the buttons are written the way the store's locale writes them.
TEST_F(PurchaseScreenTest, PricesShowInTheStoresLocale)
{
    struct Case {
        const char* locale;
        std::vector<std::string> prices; // one tube, all tubes, unlimited
    };
    const Case cases[] = {
        {"en_US", {"$0.99", "$1.99", "$4.99"}},
        {"de_DE", {"0,99\u00a0€", "1,99\u00a0€", "4,99\u00a0€"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        openStore("tablet",
            {{"refilltube1", 0.99, c.locale}, {"refillalltubes", 1.99, c.locale}, {"inifinity", 4.99, c.locale}});
        auto screen = present();
        EXPECT_EQ(screen->numberFormatter().locale(), c.locale);
        std::vector<std::string> shown;
        for (int tag : {4, 1, kUnlimited})
            if (PurchaseButton* b = buttonWithTag(*screen, tag))
                shown.push_back(b->priceLabel()->text());
        EXPECT_EQ(shown, c.prices);
        screen.reset(); // the screen lets go of the queue before the queue goes
        TearDown();
        SetUp();
    }
}

// A failed payment is finished, credits nothing and says why in an alert whose OK closes the store.
TEST_F(PurchaseScreenTest, EachFailedPaymentShowsItsAlertAndOkCloses)
{
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {0, "Transaction cannot be completed"},
        {1, "Client is not allowed to issue the request"},
        {2, "Purchase canceled"},
        {3, "Purchase identifier was invalid"},
        {4, "This device is not allowed to make the payment"},
        {17, "Transaction cannot be completed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        openStore();
        authorizer->setDecision(prefix() + "refillalltubes", platform::PaymentDecision::fail(c.code));
        auto screen = present();
        tap(*screen->btnBuyAll());
        screen.reset();
        RunLoop::main().runPending();

        auto alert = platform::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        EXPECT_TRUE(queue->transactions().empty());
        EXPECT_EQ(presenter->closes, 0);
        tapAlertButton();
        EXPECT_EQ(presenter->closes, 1);
        EXPECT_EQ(countsOf(*presenter->status), (Counts{0, 0, 0, 0}));
        EXPECT_FALSE(presenter->status->pendingRewardsContainsPaidItem());
        screen.reset(); // the screen lets go of the queue before the queue goes
        TearDown();
        SetUp();
    }
}

// Two purchases an earlier run never finished arrive in one update when the store opens: both are credited
// and the store closes once. They are finished, so the next store credits nothing and stays open.
TEST_F(PurchaseScreenTest, PurchasesLeftByAnEarlierRunAreCreditedOnceAndCloseOnce)
{
    leaveUnfinished({"test.tavrinhd.refilltube1", "test.tavrinhd.refillalltubes"});
    openStore();
    ASSERT_EQ(queue->transactions().size(), 2u);
    std::weak_ptr<TavPurchase> weak = present();
    RunLoop::main().runPending();

    EXPECT_EQ(presenter->closes, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(countsOf(*presenter->status), (Counts{150, 75, 75, 75}));
    EXPECT_EQ(countsOf(*TavStatus::loadStatus()), (Counts{150, 75, 75, 75}));
    EXPECT_TRUE(queue->transactions().empty());

    auto again = present();
    RunLoop::main().runPending();
    EXPECT_EQ(presenter->closes, 1);
    EXPECT_EQ(countsOf(*presenter->status), (Counts{150, 75, 75, 75}));
    EXPECT_EQ(tags(*again), (std::vector<int>{4, 1, kUnlimited}));
}

// A purchase is credited once however often it reaches the screen: twice in one update, or again after it
// was finished.
TEST_F(PurchaseScreenTest, APurchaseDeliveredAgainIsCreditedOnce)
{
    leaveUnfinished({"test.tavrinhd.refilltube1"});
    openStore();
    ASSERT_EQ(queue->transactions().size(), 1u);
    std::shared_ptr<platform::PaymentTransaction> bought = queue->transactions().front();
    auto screenFor = [this] {
        auto screen = std::make_shared<TavPurchase>(TavPurchase::kTabletNib, 4,
            PurchaseWithOffers::Store{queue.get(), catalog, [this] { return paymentsAllowed; }});
        screen->setDelegate(presenter.get());
        presenter->screen = screen;
        return screen;
    };

    // Handed over before the queue's own delivery, which then finds nothing left.
    screenFor()->paymentQueueUpdatedTransactions(*queue, {bought, bought});
    EXPECT_EQ(countsOf(*presenter->status), (Counts{75, 0, 0, 0}));
    EXPECT_EQ(presenter->closes, 1);
    EXPECT_TRUE(queue->transactions().empty());
    RunLoop::main().runPending();

    auto later = screenFor();
    later->paymentQueueUpdatedTransactions(*queue, {bought});
    RunLoop::main().runPending();
    EXPECT_EQ(countsOf(*presenter->status), (Counts{75, 0, 0, 0}));
    EXPECT_EQ(countsOf(*TavStatus::loadStatus()), (Counts{75, 0, 0, 0}));
    EXPECT_EQ(presenter->closes, 1);
    EXPECT_FALSE(later->isClosed());
}

// A saved queue that holds one purchase twice, or holds as unfinished a purchase it also lists as finished,
// credits it once: the queue keeps each transaction once, and a finished one never comes back.
TEST_F(PurchaseScreenTest, APurchaseSavedTwiceIsCreditedOnce)
{
    platform::Value t = platform::Value::dictionary();
    t.set("id", "twice");
    t.set("productIdentifier", "test.tavrinhd.refilltube1");
    t.set("quantity", 1);
    t.set("state", 1);
    t.set("date", 1000.0);
    platform::Value finished = t;
    finished.set("id", "finished");
    finished.set("productIdentifier", "test.tavrinhd.refillalltubes");
    platform::Value unfinished = platform::Value::array();
    unfinished.append(t);
    unfinished.append(t);
    unfinished.append(finished);
    platform::Value completed = platform::Value::array();
    completed.append(finished);
    platform::Value root = platform::Value::dictionary();
    root.set("unfinished", unfinished);
    root.set("completed", completed);
    fs::create_directories(home.path() / "Library/Store");
    ASSERT_TRUE(platform::Json::write((home.path() / "Library/Store/transactions.json").string(), root));

    openStore();
    std::weak_ptr<TavPurchase> weak = present();
    RunLoop::main().runPending();
    EXPECT_EQ(countsOf(*presenter->status), (Counts{75, 0, 0, 0}));
    EXPECT_EQ(presenter->closes, 1);
    EXPECT_TRUE(queue->transactions().empty());
}

// A purchase that cannot be credited (there is no status to credit it to) is not finished either: it stays in
// the queue, paid for, for a later delivery.
TEST_F(PurchaseScreenTest, APurchaseThatCannotBeCreditedStaysUnfinished)
{
    leaveUnfinished({"test.tavrinhd.refilltube1"});
    openStore();
    presenter->status.reset();
    auto screen = present();
    RunLoop::main().runPending();
    EXPECT_EQ(queue->transactions().size(), 1u);
    EXPECT_EQ(presenter->closes, 0);
    EXPECT_FALSE(screen->isClosed());
}

// A bought product the app does not sell is not finished (it stays paid for, in the queue), credits
// nothing, leaves the store open and is reported once however often it comes back.
TEST_F(PurchaseScreenTest, AnUnknownProductStaysUnfinishedAndTheStoreStaysOpen)
{
    leaveUnfinished({"test.tavrinhd.refillmystery"});
    openStore();
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        auto screen = present();
        RunLoop::main().runPending();
        EXPECT_EQ(presenter->closes, visit);
        EXPECT_EQ(tags(*screen), (std::vector<int>{4, 1, kUnlimited}));
        EXPECT_EQ(queue->transactions().size(), 1u);
        EXPECT_EQ(countsOf(*presenter->status), (Counts{0, 0, 0, 0}));
        tap(*screen->btnExit());
        RunLoop::main().runPending();
    }
    std::string log = logText();
    const std::string line = "\"test.tavrinhd.refillmystery\" was bought";
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
    EXPECT_TRUE(readEventLog().empty());
}

// A store that never answers: the screen waits with its spinner, the way out works all along, and after the
// time-out the connection alert ends the wait; its OK closes the screen.
TEST_F(PurchaseScreenTest, AStoreThatNeverAnswersEndsInTheConnectionAlert)
{
    openStore();
    auto screen = present<SilentStore>();
    EXPECT_EQ(screen->requests, 1);
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->lblTitle()->text(), "Just a moment...");
    RunLoop::main().runFor(29);
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
    RunLoop::main().runFor(1.1);
    auto alert = platform::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Cannot connect to the iTunes App Store");
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    tapAlertButton();
    EXPECT_EQ(presenter->closes, 1);

    // Leaving while it waits: no alert comes later.
    auto waiting = present<SilentStore>();
    EXPECT_TRUE(waiting->activityIndicator()->isAnimating());
    tap(*waiting->btnExit());
    RunLoop::main().runPending();
    EXPECT_EQ(presenter->closes, 2);
    waiting.reset();
    RunLoop::main().runFor(31);
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
}

// The wait ends when the prices arrive: a store that answered shows its buttons and no alert comes later.
TEST_F(PurchaseScreenTest, PricesThatArriveEndTheWait)
{
    openStore();
    auto screen = present();
    ASSERT_EQ(tags(*screen), (std::vector<int>{4, 1, kUnlimited}));
    RunLoop::main().runFor(31);
    EXPECT_EQ(platform::AlertView::visibleAlert(), nullptr);
    EXPECT_EQ(presenter->closes, 0);
}

// A store that answers with none of the products, or cannot read its table, gives the connection alert.
TEST_F(PurchaseScreenTest, NoProductsOrAFailedRequestGiveTheConnectionAlert)
{
    for (bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable);
        openStore("tablet", {{"refilltube2", 0.99}});
        if (unreadable)
            std::ofstream(catalog) << "{ not a table";
        auto screen = present();
        auto alert = platform::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "Cannot connect to the iTunes App Store");
        EXPECT_FALSE(screen->purchaseButtons());
        tapAlertButton();
        EXPECT_EQ(presenter->closes, 1);
        screen.reset(); // the screen lets go of the queue before the queue goes
        TearDown();
        SetUp();
    }
}

} // namespace

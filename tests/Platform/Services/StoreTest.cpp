/*
 * Checks the in-app store on the manual clock with a temporary home: loading the product table,
 * products requests, and the payment queue's purchases, failures, saved transactions, restores and
 * reply delay. Every answer from a request or the queue arrives through the main loop, so each
 * test runs pending work before it looks. The queues share the scripted authorizer and read the
 * allowed flag through a callback when a payment is decided. A queue saves its transactions under
 * Library/Store in the home, which lets a second queue built on the same home act as a restart.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/PaymentAuthorizer.h"
#include "Platform/Services/PaymentQueue.h"
#include "Platform/Services/ProductsRequest.h"

#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace platform;

namespace {

const std::string kFixture = std::string(TEST_SOURCE_DIR) + "/fixtures/products.json";
const std::string kTube = "test.tavrin.refilltube1";
const std::string kAll = "test.tavrin.refillalltubes";
const std::string kInfinity = "test.tavrin.inifinity";

struct RequestRecorder : ProductsRequestDelegate {
    void productsRequestDidReceiveResponse(ProductsRequest&, const ProductsResponse& r) override
    {
        calls.push_back("response");
        response = r;
    }
    void requestDidFailWithError(ProductsRequest&, const std::string& e) override { calls.push_back("failed: " + e); }
    void requestDidFinish(ProductsRequest&) override { calls.push_back("finished"); }
    std::vector<std::string> calls;
    ProductsResponse response;
};

// Notes every transaction it hears of as "<product> <state>[ <error>]" and finishes them when told to.
struct Observer : PaymentTransactionObserver {
    void paymentQueueUpdatedTransactions(PaymentQueue& q, const PaymentTransactions& ts) override
    {
        for (const auto& t : ts) {
            // The array is indexed by the state's integer value, so its order has to match the
            // order of the state enum.
            static const char* names[] = {"purchasing", "purchased", "failed", "restored"};
            std::string line = t->payment().productIdentifier + " " + names[static_cast<int>(t->transactionState())];
            if (t->transactionState() == PaymentTransactionState::Failed)
                line += " " + std::to_string(t->error().code) + " " + t->error().description;
            if (t->originalTransaction())
                line += " of " + t->originalTransaction()->transactionIdentifier();
            log.push_back(line);
            last = t;
            // When finishes is set, every transaction is finished as soon as it leaves purchasing,
            // and so it leaves the queue.
            if (finishes && t->transactionState() != PaymentTransactionState::Purchasing)
                q.finishTransaction(t);
        }
    }
    void paymentQueueRestoreCompletedTransactionsFinished(PaymentQueue&) override { log.push_back("restore finished"); }
    void paymentQueueRestoreCompletedTransactionsFailedWithError(PaymentQueue&, const PaymentError& e) override
    {
        log.push_back("restore failed " + std::to_string(e.code));
    }
    std::vector<std::string> take()
    {
        auto out = log;
        log.clear();
        return out;
    }
    bool finishes = false;
    std::vector<std::string> log;
    std::shared_ptr<PaymentTransaction> last;
};

using Log = std::vector<std::string>;

class StoreTest : public ::testing::Test {
protected:
    // A fixed clock value makes transaction dates and time-stamped file names predictable.
    void SetUp() override { Clock::useManual(700000000.0); }
    void TearDown() override { RunLoop::main().runPending(); }

    std::unique_ptr<PaymentQueue> makeQueue(std::string catalog = kFixture)
    {
        // The permission callback reads allowed each time it is called, so changing the flag
        // affects queues that already exist.
        return std::make_unique<PaymentQueue>(PaymentQueue::Configuration{(home.path() / "Library/Store").string(),
            std::move(catalog), authorizer, [this] { return allowed; }});
    }

    TemporaryHome home{"store-home"};
    std::shared_ptr<ScriptedPaymentAuthorizer> authorizer = std::make_shared<ScriptedPaymentAuthorizer>();
    bool allowed = true;
};

} // namespace

TEST_F(StoreTest, TheProductTableSkipsEntriesWithoutAnIdOrAPrice)
{
    std::string error;
    auto products = ProductCatalog::load(kFixture, error);
    ASSERT_TRUE(products) << error;
    // The fixture gives three products. The second is consumable and the third is not, which the
    // restore test relies on.
    ASSERT_EQ(products->size(), 3u);
    EXPECT_EQ((*products)[1].productIdentifier, kAll);
    EXPECT_DOUBLE_EQ((*products)[1].price, 2.99);
    EXPECT_EQ((*products)[1].priceLocale, "de_DE");
    EXPECT_EQ((*products)[1].localizedTitle, "All tubes refill");
    EXPECT_TRUE((*products)[1].consumable);
    EXPECT_FALSE((*products)[2].consumable);

    // A lone object, a cut-short array and a missing file each fail and return no table.
    EXPECT_FALSE(ProductCatalog::parse(R"({"id": "x"})", error));
    EXPECT_FALSE(ProductCatalog::parse("[{", error));
    EXPECT_FALSE(ProductCatalog::load("/nonexistent/products.json", error));
}

TEST_F(StoreTest, AProductsRequestAnswersOnTheMainLoopWithValidProductsAndUnknownIds)
{
    RequestRecorder recorder;
    auto request = std::make_shared<ProductsRequest>(std::set<std::string>{kTube, kInfinity, "test.tavrin.nosuch"},
        kFixture);
    request->setDelegate(&recorder);
    request->start();
    std::weak_ptr<ProductsRequest> weak = request;
    // Dropping the last outside reference must not cancel the request; the weak pointer shows that
    // it is gone only after it has answered.
    request.reset(); // it keeps itself alive until it has answered
    EXPECT_TRUE(recorder.calls.empty());
    RunLoop::main().runPending();
    EXPECT_EQ(recorder.calls, (Log{"response", "finished"}));
    ASSERT_EQ(recorder.response.products.size(), 2u);
    EXPECT_EQ(recorder.response.products[0].productIdentifier, kInfinity);
    EXPECT_EQ(recorder.response.products[1].productIdentifier, kTube);
    EXPECT_EQ(recorder.response.invalidProductIdentifiers, (Log{"test.tavrin.nosuch"}));
    EXPECT_TRUE(weak.expired());
}

TEST_F(StoreTest, AProductsRequestWithoutATableFailsAndACancelledOneSaysNothing)
{
    RequestRecorder recorder;
    auto request = std::make_shared<ProductsRequest>(std::set<std::string>{kTube}, "/nonexistent/products.json");
    request->setDelegate(&recorder);
    request->start();
    RunLoop::main().runPending();
    ASSERT_EQ(recorder.calls.size(), 1u);
    // A request with no table gets one failure and no finished callback.
    EXPECT_EQ(recorder.calls[0].rfind("failed: ", 0), 0u);

    RequestRecorder silent;
    auto cancelled = std::make_shared<ProductsRequest>(std::set<std::string>{kTube}, kFixture);
    cancelled->setDelegate(&silent);
    cancelled->start();
    // Cancelling before the loop runs means no callback at all, not even a failure.
    cancelled->cancel();
    RunLoop::main().runPending();
    EXPECT_TRUE(silent.calls.empty());
}

// A store across a network takes its time: with the setting, the products answer and the payment's decision
// wait for it on the main loop.
TEST_F(StoreTest, TheReplyDelayHoldsTheProductsAnswerAndThePaymentsDecision)
{
    std::ofstream(home.path() / "settings.json") << R"({"storeReplyDelay": 1.5})";
    Settings::shared().reload();
    RequestRecorder recorder;
    auto request = std::make_shared<ProductsRequest>(std::set<std::string>{kTube}, kFixture);
    request->setDelegate(&recorder);
    request->start();
    // 1.4 is short of the 1.5 delay, and the further 0.2 passes it.
    RunLoop::main().runFor(1.4);
    EXPECT_TRUE(recorder.calls.empty());
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(recorder.calls, (Log{"response", "finished"}));

    auto queue = std::make_unique<PaymentQueue>(PaymentQueue::Configuration{(home.path() / "Library/Store").string(),
        kFixture, authorizer, [] { return true; }, ProductCatalog::replyDelay()});
    Observer observer;
    queue->addTransactionObserver(&observer);
    queue->addPayment({kTube, 1});
    // Purchasing is reported right away; only the decision waits for the delay.
    RunLoop::main().runFor(1.4);
    EXPECT_EQ(observer.take(), (Log{kTube + " purchasing"}));
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(observer.take(), (Log{kTube + " purchased"}));
    queue->removeTransactionObserver(&observer);
}

// The store screens give up after 30 s, so the delay is at most 25 s: a longer one would always fail. Anything
// that is no number is no delay.
TEST_F(StoreTest, TheReplyDelayStaysWithinWhatTheScreensWaitFor)
{
    // 25.5, 30, 60 and 1e300 are capped at 25. A negative value, a string and null give no delay.
    const std::pair<const char*, double> cases[] = {{"0", 0}, {"1.5", 1.5}, {"25", 25}, {"25.5", 25}, {"30", 25},
        {"60", 25}, {"1e300", 25}, {"-3", 0}, {"\"10\"", 0}, {"null", 0}};
    for (const auto& [setting, seconds] : cases) {
        SCOPED_TRACE(setting);
        std::ofstream(home.path() / "settings.json") << R"({"storeReplyDelay": )" << setting << "}";
        Settings::shared().reload();
        EXPECT_EQ(ProductCatalog::replyDelay(), seconds);
    }
    // Removing the settings file and reloading keeps the last delay from carrying into later
    // tests.
    std::filesystem::remove(home.path() / "settings.json");
    Settings::shared().reload();
}

TEST_F(StoreTest, APurchaseGoesFromPurchasingToPurchasedAndLeavesTheQueueWhenFinished)
{
    auto queue = makeQueue();
    Observer observer;
    queue->addTransactionObserver(&observer);
    queue->addPayment({kTube, 1});
    EXPECT_TRUE(observer.log.empty()); // everything arrives on the main loop
    RunLoop::main().runPending();
    EXPECT_EQ(observer.take(), (Log{kTube + " purchasing", kTube + " purchased"}));
    ASSERT_EQ(queue->transactions().size(), 1u);
    EXPECT_FALSE(observer.last->transactionIdentifier().empty());
    // The date is the manual clock's value when the payment was made.
    EXPECT_DOUBLE_EQ(observer.last->transactionDate(), 700000000.0);

    // The observer does not finish transactions here, so the purchase stays in the queue until the
    // test finishes it.
    queue->finishTransaction(observer.last);
    EXPECT_TRUE(queue->transactions().empty());
    queue->removeTransactionObserver(&observer);
}

TEST_F(StoreTest, PaymentsFailWithTheirErrorCodes)
{
    authorizer->setDecision(kAll, PaymentDecision::fail(PaymentErrorPaymentCancelled));
    auto queue = makeQueue();
    Observer observer;
    observer.finishes = true;
    queue->addTransactionObserver(&observer);
    queue->addPayment({kAll, 1});
    queue->addPayment({"test.tavrin.nosuch", 1});
    RunLoop::main().runPending();
    // allowed is read when the payment is decided, so the next payment meets a device that may not
    // pay.
    allowed = false;
    queue->addPayment({kTube, 1});
    RunLoop::main().runPending();
    EXPECT_EQ(observer.take(),
        (Log{kAll + " purchasing", "test.tavrin.nosuch purchasing", kAll + " failed 2 payment cancelled",
            "test.tavrin.nosuch failed 3 purchase identifier was invalid", kTube + " purchasing",
            kTube + " failed 4 this device is not allowed to make the payment"}));
    // Only the known, allowed product reaches the authorizer: the unknown id and the refused
    // device fail without asking it.
    EXPECT_EQ(authorizer->authorizations(), 1); // nobody is asked about what cannot be bought
    EXPECT_TRUE(queue->transactions().empty());

    allowed = true;
    auto noTable = makeQueue("/nonexistent/products.json");
    noTable->addTransactionObserver(&observer);
    noTable->addPayment({kTube, 1});
    RunLoop::main().runPending();
    // Without a product table the payment fails with code 0.
    EXPECT_EQ(observer.take(), (Log{kTube + " purchasing", kTube + " failed 0 the payment could not be completed"}));
}

TEST_F(StoreTest, AnUnfinishedPurchaseSurvivesARestartAndIsDeliveredToTheNextObserver)
{
    std::string id;
    {
        auto queue = makeQueue();
        Observer observer; // hears of the purchase but dies before it delivers it
        queue->addTransactionObserver(&observer);
        queue->addPayment({kTube, 1});
        RunLoop::main().runPending();
        ASSERT_TRUE(observer.last);
        id = observer.last->transactionIdentifier();
        // The first queue and its observer go away with the purchase unfinished, which leaves it
        // saved.
        queue->removeTransactionObserver(&observer);
    }
    auto restarted = makeQueue();
    ASSERT_EQ(restarted->transactions().size(), 1u);
    Observer late;
    late.finishes = true;
    restarted->addTransactionObserver(&late);
    // Adding an observer is enough to have the saved unfinished purchase delivered again on the
    // next loop run.
    RunLoop::main().runPending();
    EXPECT_EQ(late.take(), (Log{kTube + " purchased"}));
    EXPECT_EQ(late.last->transactionIdentifier(), id);
    EXPECT_TRUE(restarted->transactions().empty());

    // Finished is finished: the next run delivers nothing.
    auto again = makeQueue();
    Observer third;
    again->addTransactionObserver(&third);
    RunLoop::main().runPending();
    EXPECT_TRUE(third.log.empty());
}

TEST_F(StoreTest, AnObserverRemovedBeforeDeliveryHearsNothing)
{
    auto queue = makeQueue();
    Observer observer;
    queue->addTransactionObserver(&observer);
    queue->addPayment({kTube, 1});
    queue->removeTransactionObserver(&observer);
    RunLoop::main().runPending();
    EXPECT_TRUE(observer.log.empty());
    EXPECT_EQ(queue->transactions().size(), 1u); // still waiting for someone to deliver it
}

TEST_F(StoreTest, RestoreBringsBackFinishedPurchasesOfProductsThatAreNotConsumed)
{
    auto queue = makeQueue();
    Observer observer;
    observer.finishes = true;
    queue->addTransactionObserver(&observer);
    queue->addPayment({kTube, 1});
    queue->addPayment({kInfinity, 1});
    RunLoop::main().runPending();
    // The infinity payment was added last, so last holds its transaction, which restore must name
    // as the original.
    std::string original = observer.last->transactionIdentifier();
    observer.take();

    auto restarted = makeQueue(); // purchases are remembered across runs
    restarted->addTransactionObserver(&observer);
    restarted->restoreCompletedTransactions();
    RunLoop::main().runPending();
    // Only the non-consumable product comes back. The tube refill is consumable and is not
    // restored, even though it was bought.
    EXPECT_EQ(observer.take(), (Log{kInfinity + " restored of " + original, "restore finished"}));
    EXPECT_TRUE(restarted->transactions().empty());

    auto noTable = makeQueue("/nonexistent/products.json");
    noTable->addTransactionObserver(&observer);
    noTable->restoreCompletedTransactions();
    RunLoop::main().runPending();
    // A queue with no table cannot restore and reports code 0.
    EXPECT_EQ(observer.take(), (Log{"restore failed 0"}));
}

// A saved file that lists a transaction twice, or lists a finished one as unfinished too, gives each once: the
// unfinished one is delivered once, the finished one never again, and a restore brings it back once.
TEST_F(StoreTest, EachSavedTransactionIsTakenOnce)
{
    auto record = [](const std::string& id, const std::string& product) {
        return R"({"id": ")" + id + R"(", "productIdentifier": ")" + product
            + R"(", "quantity": 1, "state": 1, "date": 1000})";
    };
    std::filesystem::create_directories(home.path() / "Library/Store");
    // a is listed twice as unfinished. f is listed as unfinished once and as completed twice.
    std::ofstream(home.path() / "Library/Store/transactions.json")
        << R"({"unfinished": [)" << record("a", kTube) << "," << record("a", kTube) << "," << record("f", kInfinity)
        << R"(], "completed": [)" << record("f", kInfinity) << "," << record("f", kInfinity) << "]}";
    auto queue = makeQueue();
    // a counts once, and f counts as finished, so only a waits in the queue.
    EXPECT_EQ(queue->transactions().size(), 1u);
    Observer observer;
    observer.finishes = true;
    queue->addTransactionObserver(&observer);
    RunLoop::main().runPending();
    EXPECT_EQ(observer.take(), (Log{kTube + " purchased"}));

    queue->restoreCompletedTransactions();
    RunLoop::main().runPending();
    // f comes back once, under its own id as the original.
    EXPECT_EQ(observer.take(), (Log{kInfinity + " restored of f", "restore finished"}));
}

TEST_F(StoreTest, AnUnreadableTransactionFileStartsAnEmptyQueue)
{
    std::filesystem::create_directories(home.path() / "Library/Store");
    std::ofstream(home.path() / "Library/Store/transactions.json")
        << R"({"unfinished": [{"id": "x"}, 7, {"id": "a", "productIdentifier": "p", "state": 9}]})";
    EXPECT_TRUE(makeQueue()->transactions().empty());
    std::ofstream(home.path() / "Library/Store/transactions.json") << "{ not json";
    EXPECT_TRUE(makeQueue()->transactions().empty());
}

// A transaction file that cannot be read in whole (a restorable purchase may be in it) is not saved over: the
// next save first moves it aside, named after the time of the move, with every byte.
TEST_F(StoreTest, AnUnreadableTransactionFileIsKeptAsideBeforeTheNextSave)
{
    const std::filesystem::path path = home.path() / "Library/Store/transactions.json";
    // The clock is manual and fixed in SetUp, so the name the move gives the file is known in
    // advance.
    const std::filesystem::path aside = home.path() / "Library/Store/transactions.json.unreadable-20230308T202640Z";
    const std::string finished = R"({"id": "t1", "productIdentifier": ")" + kInfinity
        + R"(", "state": 1, "date": 1.0})";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut short", R"({"unfinished": [], "completed": [)" + finished},
        {"no object", "[" + finished + "]"},
        {"one record unreadable", R"({"unfinished": [{"id": "x"}], "completed": [)" + finished + "]}"},
        {"one finished record unreadable", R"({"unfinished": [], "completed": [)" + finished + R"(, {"id": 7}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home.path() / "Library/Store");
        std::filesystem::create_directories(home.path() / "Library/Store");
        std::ofstream(path) << c.text;
        auto queue = makeQueue();
        // A file that cannot be read in whole leaves the queue empty.
        EXPECT_TRUE(queue->transactions().empty());
        EXPECT_FALSE(std::filesystem::exists(aside)) << "nothing moves before a save";

        Observer observer;
        observer.finishes = true;
        queue->addTransactionObserver(&observer);
        queue->addPayment({kTube, 1});
        RunLoop::main().runPending();
        ASSERT_EQ(observer.take(), (Log{kTube + " purchasing", kTube + " purchased"}));
        std::ifstream in(aside);
        // The file moved aside holds the original text byte for byte, including its unreadable
        // parts.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
        queue->removeTransactionObserver(&observer);
    }

    // A FIFO there is neither waited on nor written into.
    std::filesystem::remove_all(home.path() / "Library/Store");
    std::filesystem::create_directories(home.path() / "Library/Store");
    // If the queue opened a FIFO to read or write it, the test would hang. Instead the FIFO is
    // moved aside, and a regular file is saved in its place.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto queue = makeQueue();
    Observer observer;
    observer.finishes = true;
    queue->addTransactionObserver(&observer);
    queue->addPayment({kTube, 1});
    RunLoop::main().runPending();
    EXPECT_EQ(observer.take(), (Log{kTube + " purchasing", kTube + " purchased"}));
    EXPECT_TRUE(std::filesystem::is_fifo(aside));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    queue->removeTransactionObserver(&observer);
}

TEST_F(StoreTest, PaymentsAreAllowedUnlessTheSettingSaysNo)
{
    auto settingsWith = [this](const std::string& json) {
        std::ofstream(home.path() / "settings.json") << json;
        return Settings((home.path() / "settings.json").string());
    };
    // Settings with no storePaymentsAllowed key allow payments; only an explicit false refuses
    // them.
    EXPECT_TRUE(PaymentQueue::canMakePayments(settingsWith("{}")));
    EXPECT_TRUE(PaymentQueue::canMakePayments(settingsWith(R"({"storePaymentsAllowed": true})")));
    EXPECT_FALSE(PaymentQueue::canMakePayments(settingsWith(R"({"storePaymentsAllowed": false})")));
}

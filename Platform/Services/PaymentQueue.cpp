/*
 * Runs a local store's payment queue. addPayment records a Purchasing transaction, and later
 * checks it against the catalog and the authorizer, then completes it as Purchased or Failed;
 * observers hear of each change through deliver, on a later main-loop turn. A finished purchase
 * moves to the completed list, which restoreCompletedTransactions replays as Restored transactions
 * for non-consumables. Decided transactions are written as JSON to the state folder after each
 * change and read back in the constructor. Posted work reaches the queue through a weak pointer to
 * m_alive, which dies with the queue, so callbacks that come later do nothing.
 */
#include "Platform/Services/PaymentQueue.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SavedFiles.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/PaymentAuthorizer.h"
#include "Platform/Services/StoreProduct.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

namespace platform {

namespace {

std::string newIdentifier()
{
    // The generator is seeded once per process; each identifier is 128 random bits written as 32
    // hex digits, plus the terminator in the 33-byte buffer.
    static std::random_device device;
    static std::mt19937_64 generator(device());
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(generator()),
        static_cast<unsigned long long>(generator()));
    return text;
}

std::optional<Product> findProduct(const std::vector<Product>& products, const std::string& id)
{
    for (const auto& p : products)
        if (p.productIdentifier == id)
            return p;
    return std::nullopt;
}

// Error fields are written only for Failed transactions, and a Restored one carries its original
// nested inside it.
Value recordOf(const PaymentTransaction& t)
{
    Value v = Value::dictionary();
    v.set("id", t.transactionIdentifier());
    v.set("productIdentifier", t.payment().productIdentifier);
    v.set("quantity", t.payment().quantity);
    v.set("state", static_cast<int>(t.transactionState()));
    v.set("date", t.transactionDate());
    if (t.transactionState() == PaymentTransactionState::Failed) {
        v.set("errorCode", t.error().code);
        v.set("errorDescription", t.error().description);
    }
    if (t.originalTransaction())
        v.set("original", recordOf(*t.originalTransaction()));
    return v;
}

} // namespace

std::shared_ptr<PaymentTransaction> PaymentQueue::transactionFrom(const Value& v, int depth)
{
    // A record may carry one original, and that original may not carry another: depth 0 is the
    // record, depth 1 its original, and an original at depth 2 rejects the whole record.
    if (!v.isDictionary() || depth > 1)
        return nullptr;
    auto t = std::make_shared<PaymentTransaction>();
    t->m_identifier = v["id"].asString();
    t->m_payment.productIdentifier = v["productIdentifier"].asString();
    // A missing quantity reads as 1; a missing id or product, or a state outside 0 to 3, rejects
    // the record.
    t->m_payment.quantity = static_cast<int>(v["quantity"].asInteger(1));
    int64_t state = v["state"].asInteger(-1);
    if (t->m_identifier.empty() || t->m_payment.productIdentifier.empty() || state < 0 || state > 3)
        return nullptr;
    t->m_state = static_cast<PaymentTransactionState>(state);
    t->m_date = v["date"].asReal();
    if (t->m_state == PaymentTransactionState::Failed)
        t->m_error = {static_cast<int>(v["errorCode"].asInteger()), v["errorDescription"].asString()};
    if (const Value* original = v.find("original")) {
        t->m_original = transactionFrom(*original, depth + 1);
        if (!t->m_original)
            return nullptr;
    }
    // A Restored transaction must have its original.
    if (t->m_state == PaymentTransactionState::Restored && !t->m_original)
        return nullptr;
    return t;
}

PaymentQueue& PaymentQueue::defaultQueue()
{
    // The default queue keeps its state in the library's "Store" folder, decides against the
    // bundled catalog through the confirm dialog, and checks the settings each time it decides.
    static PaymentQueue queue(Configuration{Paths::libraryPath("Store"), ProductCatalog::bundledPath(),
        std::make_shared<ConfirmDialogAuthorizer>(), [] { return canMakePayments(); }, ProductCatalog::replyDelay()});
    return queue;
}

bool PaymentQueue::canMakePayments() { return canMakePayments(Settings::shared()); }

bool PaymentQueue::canMakePayments(const Settings& settings)
{
    Value allowed = settings.value("storePaymentsAllowed");
    // Only an explicit false forbids payments: a missing or non-boolean setting allows them.
    return !(allowed.isBool() && !allowed.asBool());
}

PaymentQueue::PaymentQueue(Configuration configuration)
    : m_config(std::move(configuration))
    , m_alive(std::make_shared<PaymentQueue*>(this))
{
    // The saved transactions are loaded here, before any observer can be added.
    load();
}

PaymentQueue::~PaymentQueue() = default;

void PaymentQueue::setAuthorizer(std::shared_ptr<PaymentAuthorizer> authorizer)
{
    m_config.authorizer = std::move(authorizer);
}

void PaymentQueue::later(std::function<void(PaymentQueue&)> fn)
{
    // If the queue is destroyed before the loop comes round, the weak pointer fails to lock and fn
    // is skipped.
    std::weak_ptr<PaymentQueue*> alive = m_alive;
    RunLoop::main().post([alive, fn = std::move(fn)] {
        if (auto queue = alive.lock())
            fn(**queue);
    });
}

bool PaymentQueue::isObserver(PaymentTransactionObserver* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void PaymentQueue::addTransactionObserver(PaymentTransactionObserver* observer)
{
    // A null or already-added observer is ignored.
    if (!observer || isObserver(observer))
        return;
    m_observers.push_back(observer);
    // On a later turn, a new observer gets every decided transaction still in the queue, unless it
    // was removed in the meantime; Purchasing ones are left out.
    later([observer](PaymentQueue& q) {
        if (!q.isObserver(observer))
            return;
        PaymentTransactions pending;
        for (const auto& t : q.m_transactions)
            if (t->transactionState() != PaymentTransactionState::Purchasing)
                pending.push_back(t);
        if (!pending.empty())
            observer->paymentQueueUpdatedTransactions(q, pending);
    });
}

void PaymentQueue::removeTransactionObserver(PaymentTransactionObserver* observer)
{
    std::erase(m_observers, observer);
}

void PaymentQueue::deliver(PaymentTransactions transactions)
{
    later([transactions = std::move(transactions)](PaymentQueue& q) {
        // Iterating over a copy lets an observer add or remove observers during its callback;
        // isObserver skips those removed by an earlier callback.
        auto observers = q.m_observers;
        for (auto* o : observers)
            if (q.isObserver(o))
                o->paymentQueueUpdatedTransactions(q, transactions);
    });
}

void PaymentQueue::addPayment(const Payment& payment)
{
    auto t = std::make_shared<PaymentTransaction>();
    t->m_payment = payment;
    t->m_identifier = newIdentifier();
    t->m_date = Clock::now();
    m_transactions.push_back(t);
    // Observers are told of the new transaction before it is decided, and they hold the same
    // object that complete later changes.
    deliver({t});
    // A delay of zero or less decides on a later turn; otherwise a timer keyed by "decide-<id>",
    // owned by this queue, decides after the delay.
    if (m_config.decisionDelay <= 0) {
        later([t](PaymentQueue& q) { q.decide(t); });
        return;
    }
    std::weak_ptr<PaymentQueue*> alive = m_alive;
    RunLoop::main().performAfter(this, "decide-" + t->transactionIdentifier(), m_config.decisionDelay, [alive, t] {
        if (auto queue = alive.lock())
            (*queue)->decide(t);
    });
}

void PaymentQueue::decide(const std::shared_ptr<PaymentTransaction>& t)
{
    // Checks run in order: permission, catalog, product and quantity, authorizer; the first that
    // fails completes the transaction with its code, and the catalog is read again for each
    // decision.
    if (!m_config.paymentsAllowed || !m_config.paymentsAllowed()) {
        complete(t, PaymentDecision::fail(PaymentErrorPaymentNotAllowed));
        return;
    }
    std::string error;
    auto catalog = ProductCatalog::load(m_config.catalogPath, error);
    if (!catalog) {
        log("Store: %s", error.c_str());
        complete(t, PaymentDecision::fail(PaymentErrorUnknown));
        return;
    }
    auto product = findProduct(*catalog, t->payment().productIdentifier);
    // A quantity below 1, for example 0, is invalid even for a known product.
    if (!product || t->payment().quantity < 1) {
        complete(t, PaymentDecision::fail(PaymentErrorPaymentInvalid));
        return;
    }
    if (!m_config.authorizer) {
        complete(t, PaymentDecision::fail(PaymentErrorUnknown));
        return;
    }
    std::weak_ptr<PaymentQueue*> alive = m_alive;
    // The authorizer may answer after the queue is gone, in which case the decision is dropped.
    m_config.authorizer->authorize(*product, [alive, t](const PaymentDecision& decision) {
        if (auto queue = alive.lock())
            (*queue)->complete(t, decision);
    });
}

void PaymentQueue::complete(const std::shared_ptr<PaymentTransaction>& t, const PaymentDecision& decision)
{
    if (t->m_state != PaymentTransactionState::Purchasing)
        return; // decided once only
    // The date becomes the time of the decision.
    t->m_date = Clock::now();
    if (decision.purchased) {
        t->m_state = PaymentTransactionState::Purchased;
    } else {
        t->m_state = PaymentTransactionState::Failed;
        t->m_error = decision.error;
    }
    // The state is written before observers hear of the change.
    save();
    deliver({t});
}

void PaymentQueue::finishTransaction(const std::shared_ptr<PaymentTransaction>& t)
{
    // A null, unknown or already-finished transaction is ignored.
    if (!t)
        return;
    auto it = std::find(m_transactions.begin(), m_transactions.end(), t);
    if (it == m_transactions.end())
        return;
    if (t->transactionState() == PaymentTransactionState::Purchasing) {
        log("Store: a transaction that is still purchasing cannot be finished");
        return;
    }
    m_transactions.erase(it);
    // Only purchases are kept for restoring; finished Failed and Restored transactions are simply
    // dropped.
    if (t->transactionState() == PaymentTransactionState::Purchased)
        m_completed.push_back(t);
    save();
}

void PaymentQueue::restoreCompletedTransactions()
{
    later([](PaymentQueue& q) {
        std::string error;
        auto catalog = ProductCatalog::load(q.m_config.catalogPath, error);
        // When the catalog cannot be read, each observer gets the failure with the catalog's error
        // text, and nothing is restored.
        if (!catalog) {
            log("Store: %s", error.c_str());
            PaymentError failure{PaymentErrorUnknown, error};
            auto observers = q.m_observers;
            for (auto* o : observers)
                if (q.isObserver(o))
                    o->paymentQueueRestoreCompletedTransactionsFailedWithError(q, failure);
            return;
        }
        PaymentTransactions restored;
        for (const auto& original : q.m_completed) {
            auto product = findProduct(*catalog, original->payment().productIdentifier);
            // Unknown products and consumables are skipped; each restore makes a new transaction
            // with a new identifier that points at the completed original, so two calls give two
            // Restored transactions per purchase.
            if (!product || product->consumable)
                continue;
            auto t = std::make_shared<PaymentTransaction>();
            t->m_payment = original->payment();
            t->m_identifier = newIdentifier();
            t->m_date = Clock::now();
            t->m_state = PaymentTransactionState::Restored;
            t->m_original = original;
            q.m_transactions.push_back(t);
            restored.push_back(t);
        }
        if (!restored.empty()) {
            q.save();
            q.deliver(restored);
        }
        // The finished call is posted after the delivery of the restored transactions.
        q.later([](PaymentQueue& q2) {
            auto observers = q2.m_observers;
            for (auto* o : observers)
                if (q2.isObserver(o))
                    o->paymentQueueRestoreCompletedTransactionsFinished(q2);
        });
    });
}

std::string PaymentQueue::statePath() const { return Paths::join(m_config.stateFolder, "transactions.json"); }

void PaymentQueue::save() const
{
    Value root = Value::dictionary();
    Value unfinished = Value::array();
    for (const auto& t : m_transactions)
        if (t->transactionState() != PaymentTransactionState::Purchasing)
            unfinished.append(recordOf(*t));
    Value completed = Value::array();
    for (const auto& t : m_completed)
        completed.append(recordOf(*t));
    root.set("unfinished", unfinished);
    root.set("completed", completed);
    // A failed save is only logged; the transactions stay in memory.
    if (!Files::createFolder(m_config.stateFolder) || !Json::write(statePath(), root))
        log("Store: could not save the transactions to %s", statePath().c_str());
}

void PaymentQueue::load()
{
    // A restorable purchase may be in a file that cannot be read: it is kept aside, never saved over.
    auto root = SavedFiles::read(statePath(), [](const Files::Bytes& bytes) {
        auto value = Json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // Only a JSON dictionary is accepted; when nothing comes back, the queue starts empty.
        return value && value->isDictionary() ? value : std::nullopt;
    });
    if (!root)
        return;
    bool leftOut = false;
    for (const char* list : {"unfinished", "completed"}) {
        const Value* records = root->find(list);
        // A list that is present but is not an array counts as left out.
        if (records && !records->isArray())
            leftOut = true;
    }
    // Each transaction is taken once: delivered twice, or again after it was finished, it would be credited twice.
    std::set<std::string> seen;
    // Completed records are read first, so their identifiers are already in `seen` when the
    // unfinished ones are checked; a completed record that is not Purchased is left out, and a
    // duplicate is dropped.
    for (const Value& v : (*root)["completed"].asArray()) {
        auto t = transactionFrom(v);
        if (!t || t->transactionState() != PaymentTransactionState::Purchased)
            leftOut = true;
        else if (seen.insert(t->transactionIdentifier()).second)
            m_completed.push_back(t);
    }
    for (const Value& v : (*root)["unfinished"].asArray()) {
        auto t = transactionFrom(v);
        if (!t) {
            log("Store: left out an unreadable transaction record");
            leftOut = true;
        } else if (t->transactionState() == PaymentTransactionState::Purchasing) {
            log("Store: dropped a payment the user never confirmed");
        } else if (!seen.insert(t->transactionIdentifier()).second) {
            log("Store: left out transaction %s, which is already in the queue or finished",
                t->transactionIdentifier().c_str());
        } else {
            m_transactions.push_back(t);
        }
    }
    // The next save would drop what was left out: the file as it stands is kept aside too.
    if (leftOut)
        SavedFiles::keepAside(statePath());
}

} // namespace platform

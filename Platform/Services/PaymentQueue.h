#pragma once

#include "Platform/Services/PaymentTransaction.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class PaymentAuthorizer;
class PaymentQueue;
class Settings;
class Value;
struct PaymentDecision;

using PaymentTransactions = std::vector<std::shared_ptr<PaymentTransaction>>;

// Hears of transactions on the main loop.
class PaymentTransactionObserver {
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(PaymentQueue&, const PaymentTransactions&) = 0;
    virtual void paymentQueueRestoreCompletedTransactionsFailedWithError(PaymentQueue&, const PaymentError&) { }
    virtual void paymentQueueRestoreCompletedTransactionsFinished(PaymentQueue&) { }
};

// The store's payment queue. A payment becomes a transaction: purchasing, then purchased or failed once the
// authorizer has decided (by default the user, in a dialog that says nothing is charged). Every change
// reaches every observer on the main loop. A transaction stays in the queue, and in
// <home>/Library/Store/transactions.json across runs, until it is finished; each observer that is added gets
// the unfinished ones, so a purchase whose delivery an earlier run never finished is delivered now.
// Finished purchases are remembered for restores, which bring back those of products that are not consumed.
// Main thread only.
class PaymentQueue {
public:
    struct Configuration {
        std::string stateFolder; // where transactions.json lives
        std::string catalogPath; // the products table
        std::shared_ptr<PaymentAuthorizer> authorizer;
        std::function<bool()> paymentsAllowed;
        double decisionDelay = 0; // seconds before a new payment is taken up
    };

    // The app's queue: the home's Library/Store, the bundled products table, the confirmation dialog, the
    // setting "storePaymentsAllowed" and the store's reply delay.
    static PaymentQueue& defaultQueue();
    // Whether this user may pay: the setting "storePaymentsAllowed", true unless set to false.
    static bool canMakePayments();
    static bool canMakePayments(const Settings& settings);

    explicit PaymentQueue(Configuration configuration);
    ~PaymentQueue();
    PaymentQueue(const PaymentQueue&) = delete;
    PaymentQueue& operator=(const PaymentQueue&) = delete;

    // Observers are not owned: remove one before it goes away. Adding one twice adds it once.
    void addTransactionObserver(PaymentTransactionObserver* observer);
    void removeTransactionObserver(PaymentTransactionObserver* observer);

    void addPayment(const Payment& payment);
    // Takes a purchased, failed or restored transaction off the queue; a purchasing one stays.
    void finishTransaction(const std::shared_ptr<PaymentTransaction>& transaction);
    void restoreCompletedTransactions();

    // The unfinished transactions, oldest first.
    const PaymentTransactions& transactions() const { return m_transactions; }

    void setAuthorizer(std::shared_ptr<PaymentAuthorizer> authorizer);

private:
    void decide(const std::shared_ptr<PaymentTransaction>& transaction);
    void complete(const std::shared_ptr<PaymentTransaction>& transaction, const PaymentDecision& decision);
    void deliver(PaymentTransactions transactions);
    // Runs `fn` on the main loop unless the queue is gone by then.
    void later(std::function<void(PaymentQueue&)> fn);
    bool isObserver(PaymentTransactionObserver* observer) const;
    static std::shared_ptr<PaymentTransaction> transactionFrom(const Value& record, int depth = 0);
    void load();
    void save() const;
    std::string statePath() const;

    Configuration m_config;
    std::vector<PaymentTransactionObserver*> m_observers;
    PaymentTransactions m_transactions;
    std::vector<std::shared_ptr<const PaymentTransaction>> m_completed;
    std::shared_ptr<PaymentQueue*> m_alive;
};

} // namespace platform

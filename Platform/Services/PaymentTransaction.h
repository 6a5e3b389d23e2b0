#pragma once

#include <memory>
#include <string>

namespace platform {

struct Payment {
    std::string productIdentifier;
    int quantity = 1;
};

enum class PaymentTransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3 };

// Why a payment failed.
enum PaymentErrorCode {
    PaymentErrorUnknown = 0,
    PaymentErrorClientInvalid = 1,
    PaymentErrorPaymentCancelled = 2,
    PaymentErrorPaymentInvalid = 3,
    PaymentErrorPaymentNotAllowed = 4,
};

struct PaymentError {
    int code = PaymentErrorUnknown;
    std::string description;

    // The text that goes with a code ("payment cancelled" for PaymentErrorPaymentCancelled).
    static PaymentError withCode(int code);
};

// One payment's way through the queue. Only the queue changes it; observers read it and hand it back to
// finishTransaction.
class PaymentTransaction {
public:
    const Payment& payment() const { return m_payment; }
    PaymentTransactionState transactionState() const { return m_state; }
    const std::string& transactionIdentifier() const { return m_identifier; }
    // Seconds since the reference date.
    double transactionDate() const { return m_date; }
    // Set for a failed transaction.
    const PaymentError& error() const { return m_error; }
    // Set for a restored transaction: the purchase it restores.
    const std::shared_ptr<const PaymentTransaction>& originalTransaction() const { return m_original; }

private:
    friend class PaymentQueue;

    Payment m_payment;
    PaymentTransactionState m_state = PaymentTransactionState::Purchasing;
    std::string m_identifier;
    double m_date = 0;
    PaymentError m_error;
    std::shared_ptr<const PaymentTransaction> m_original;
};

} // namespace platform

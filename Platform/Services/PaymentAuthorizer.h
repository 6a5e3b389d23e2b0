#pragma once

#include "Platform/Services/PaymentTransaction.h"
#include "Platform/Services/StoreProduct.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

// What became of a payment the user was asked about: bought, or failed with an error (cancelled included).
struct PaymentDecision {
    bool purchased = false;
    PaymentError error;

    static PaymentDecision purchase() { return {true, {}}; }
    static PaymentDecision fail(int code) { return {false, PaymentError::withCode(code)}; }
};

// Decides each payment. There is no payment provider here, so something must stand in for one.
class PaymentAuthorizer {
public:
    using Decide = std::function<void(const PaymentDecision&)>;
    virtual ~PaymentAuthorizer() = default;
    // Calls `decide` once, now or later, on the main thread.
    virtual void authorize(const Product& product, Decide decide) = 0;
};

// Asks the user in a dialog that says plainly that nothing is charged: "Buy" purchases, "Cancel" fails the
// payment with "payment cancelled".
class ConfirmDialogAuthorizer : public PaymentAuthorizer {
public:
    void authorize(const Product& product, Decide decide) override;

    // The dialog's message for a product.
    static std::string message(const Product& product);
};

// A decision set beforehand per product, for tests; products without one are purchased.
class ScriptedPaymentAuthorizer : public PaymentAuthorizer {
public:
    void setDecision(const std::string& productIdentifier, PaymentDecision decision);
    void authorize(const Product& product, Decide decide) override;
    int authorizations() const { return m_count; }

private:
    std::map<std::string, PaymentDecision> m_decisions;
    int m_count = 0;
};

} // namespace platform

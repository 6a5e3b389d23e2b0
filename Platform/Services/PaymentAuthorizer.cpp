/*
 * Decides payments for the queue. ConfirmDialogAuthorizer shows a Cancel/Buy alert and reports the
 * choice through a ConfirmRequest; that request owns the decide callback and holds a shared
 * pointer to itself from showing the alert until it is answered, so it outlives the authorize
 * call. ScriptedPaymentAuthorizer answers at once from a table keyed by product identifier.
 * PaymentError::withCode turns a code into its description.
 */
#include "Platform/Services/PaymentAuthorizer.h"

#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NumberFormatter.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Window.h"

#include <memory>

namespace platform {

namespace {

// Keeps itself (and so the decision) alive until its dialog is answered.
class ConfirmRequest : public AlertViewDelegate, public std::enable_shared_from_this<ConfirmRequest> {
public:
    explicit ConfirmRequest(PaymentAuthorizer::Decide decide)
        : m_decide(std::move(decide))
    {
    }

    void show(const Product& product)
    {
        // With no key window the payment fails at once, inside authorize, and nothing keeps the
        // request alive afterwards.
        if (!Window::keyWindow()) {
            log("Store: no window to confirm the payment for %s in", product.productIdentifier.c_str());
            m_decide(PaymentDecision::fail(PaymentErrorUnknown));
            return;
        }
        // shared_from_this requires the request to be owned by a shared_ptr already, which
        // authorize arranges with make_shared.
        m_self = shared_from_this();
        m_alert = std::make_shared<AlertView>("Confirm Purchase", ConfirmDialogAuthorizer::message(product), this,
            "Cancel", std::vector<std::string>{"Buy"});
        m_alert->show();
    }

    void alertViewDidDismissWithButtonIndex(AlertView& alert, int index) override
    {
        // The self-reference moves into a local, so the request stays alive to the end of this
        // method although it no longer owns itself; clearing the alert's delegate stops any
        // further callback to it.
        auto keep = std::move(m_self);
        alert.setDelegate(nullptr);
        m_alert.reset();
        // Any button other than the cancel button, here only "Buy", purchases.
        m_decide(index == alert.cancelButtonIndex() ? PaymentDecision::fail(PaymentErrorPaymentCancelled)
                                                    : PaymentDecision::purchase());
    }

private:
    PaymentAuthorizer::Decide m_decide;
    std::shared_ptr<AlertView> m_alert;
    std::shared_ptr<ConfirmRequest> m_self;
};

} // namespace

PaymentError PaymentError::withCode(int code)
{
    switch (code) {
    case PaymentErrorClientInvalid:
        return {code, "client is not allowed to issue the request"};
    case PaymentErrorPaymentCancelled:
        return {code, "payment cancelled"};
    case PaymentErrorPaymentInvalid:
        return {code, "purchase identifier was invalid"};
    case PaymentErrorPaymentNotAllowed:
        return {code, "this device is not allowed to make the payment"};
    default:
        // Any other code gets this generic description.
        return {code, "the payment could not be completed"};
    }
}

std::string ConfirmDialogAuthorizer::message(const Product& product)
{
    std::string price = NumberFormatter(product.priceLocale).stringFromNumber(product.price);
    // A product with an empty localized title is named by its identifier.
    std::string title = product.localizedTitle.empty() ? product.productIdentifier : product.localizedTitle;
    return localized("Buy") + " \"" + title + "\" " + localized("for") + " " + price + "?\n\n"
        + localized("This is a test store: nothing is charged and no money changes hands.");
}

void ConfirmDialogAuthorizer::authorize(const Product& product, Decide decide)
{
    std::make_shared<ConfirmRequest>(std::move(decide))->show(product);
}

void ScriptedPaymentAuthorizer::setDecision(const std::string& productIdentifier, PaymentDecision decision)
{
    m_decisions[productIdentifier] = std::move(decision);
}

void ScriptedPaymentAuthorizer::authorize(const Product& product, Decide decide)
{
    // Every call is counted, including those answered with the default purchase.
    ++m_count;
    auto it = m_decisions.find(product.productIdentifier);
    decide(it == m_decisions.end() ? PaymentDecision::purchase() : it->second);
}

} // namespace platform

/*
 * Tests the confirmation dialog shown when a payment is authorized. The fixture builds a payment
 * queue with its store folder in a temporary home, a product list from the test fixtures and a
 * ConfirmDialogAuthorizer. An observer records every state and error and finishes each transaction
 * that is no longer purchasing. buyAndAnswer adds a payment and runs the loop so the alert shows.
 * It then taps the button with the given title and runs the loop again so the decision reaches the
 * observer.
 */
#include "Platform/Services/PaymentAuthorizer.h"
#include "Platform/Services/PaymentQueue.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"

#include "Platform/UI/UiFixture.h"
#include "Support/TemporaryHome.h"

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Failed transactions are finished as well, which is why the queue holds no transactions after a
// cancel.
struct DialogObserver : PaymentTransactionObserver {
    void paymentQueueUpdatedTransactions(PaymentQueue& q, const PaymentTransactions& ts) override
    {
        for (const auto& t : ts) {
            states.push_back(t->transactionState());
            if (t->transactionState() == PaymentTransactionState::Failed)
                errors.push_back(t->error());
            if (t->transactionState() != PaymentTransactionState::Purchasing)
                q.finishTransaction(t);
        }
    }
    std::vector<PaymentTransactionState> states;
    std::vector<PaymentError> errors;
};

class PaymentDialogTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The fields in order are the store folder, the product list, the authorizer, and a
        // callback that here always returns true.
        queue = std::make_unique<PaymentQueue>(PaymentQueue::Configuration{(home.path() / "Library/Store").string(),
            std::string(TEST_SOURCE_DIR) + "/fixtures/products.json", std::make_shared<ConfirmDialogAuthorizer>(),
            [] { return true; }});
        queue->addTransactionObserver(&observer);
    }
    void TearDown() override
    {
        // The queue goes first, while the UI fixture and the observer it points to are still
        // alive.
        queue.reset();
        UiFixture::TearDown();
    }

    // Buys the product and answers the dialog with the button of that title.
    void buyAndAnswer(const std::string& product, const std::string& answer)
    {
        queue->addPayment({product, 1});
        RunLoop::main().runPending();
        auto alert = AlertView::visibleAlert();
        ASSERT_TRUE(alert) << "no confirmation dialog";
        shownMessage = alert->message();
        // Until a button is tapped, the only state reported is purchasing.
        EXPECT_EQ(observer.states.back(), PaymentTransactionState::Purchasing); // nothing decided yet
        // If no title matches, nothing is tapped and the check that the alert has closed fails.
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            if (alert->buttonTitleAtIndex(i) == answer) {
                auto button = alert->buttonViewAtIndex(i);
                tap(button->convertPointToWindow(button->bounds().center()));
            }
        RunLoop::main().runPending();
        EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    }

    TemporaryHome home{"payment-dialog"};
    DialogObserver observer;
    std::unique_ptr<PaymentQueue> queue;
    std::string shownMessage;
};

} // namespace

TEST_F(PaymentDialogTest, ABuyConfirmedInTheDialogIsPurchasedAndTheDialogSaysNothingIsCharged)
{
    buyAndAnswer("test.tavrin.refilltube1", "Buy");
    EXPECT_EQ(observer.states,
        (std::vector<PaymentTransactionState>{PaymentTransactionState::Purchasing,
            PaymentTransactionState::Purchased}));
    // The message quotes the product's name and price and says that nothing is charged.
    EXPECT_NE(shownMessage.find("\"Yellow tube refill\""), std::string::npos) << shownMessage;
    EXPECT_NE(shownMessage.find("$0.99"), std::string::npos) << shownMessage;
    EXPECT_NE(shownMessage.find("nothing is charged"), std::string::npos) << shownMessage;
}

TEST_F(PaymentDialogTest, CancelInTheDialogFailsThePaymentAsCancelled)
{
    buyAndAnswer("test.tavrin.refillalltubes", "Cancel");
    // This product's price is shown with a decimal comma and a no-break space before the euro
    // sign.
    EXPECT_NE(shownMessage.find("2,99\u00a0€"), std::string::npos) << shownMessage;
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].code, PaymentErrorPaymentCancelled);
    EXPECT_EQ(observer.errors[0].description, "payment cancelled");
    // A cancelled payment is reported as failed with the cancelled code, and is then finished by
    // the observer.
    EXPECT_TRUE(queue->transactions().empty());
}

#pragma once

#include "Classes/Store/OfferSource.h"
#include "Classes/Store/PurchaseButton.h"
#include "Platform/Foundation/NumberFormatter.h"
#include "Platform/Services/PaymentQueue.h"
#include "Platform/Services/ProductsRequest.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}
class AppCircleOffer;
class AppCircleOfferView;
class CharacterStatus;
class PurchasePack;
class TapJoyOffers;

// The screen that opens the store answers to.
class PurchaseWithOffersDelegate {
public:
    virtual ~PurchaseWithOffersDelegate() = default;
    virtual std::shared_ptr<CharacterStatus> getCharacterStatus() = 0;
    virtual TapJoyOffers* getTapJoyOffers() = 0;
    // The store has closed itself.
    virtual void closePurchase() = 0;
};

// The modal store: asks the store for the prices of the products of one purchase type, shows a buy button
// per product it returned (and a free button when an offer wall has an offer), buys through the payment
// queue, credits what was bought to the character status and closes. The generic flow; the product's
// subclass decides which buttons exist and how a product is credited. Purchases an earlier run never
// finished reach it too, since it observes the queue from the moment it is made. The exit button works even
// while the screen waits, and the store or an offer source that never answers ends the wait after
// kAnswerTimeout with the connection alert. Make it with std::make_shared. Main thread only.
class PurchaseWithOffers : public platform::ViewController,
                           public platform::ProductsRequestDelegate,
                           public platform::PaymentTransactionObserver,
                           public platform::AlertViewDelegate,
                           public PurchaseButtonDelegate,
                           public AppCircleOfferDelegate {
public:
    // Tags of the screen's own buttons; a buy button's tag is its purchase type.
    static constexpr int kTagAllTubes = 1;
    static constexpr int kTagExit = 2;
    static constexpr int kTagFreeOffer = 3;
    // How long the store or an offer source may take to answer.
    static constexpr double kAnswerTimeout = 30.0;

    static constexpr const char* kCannotConnectMessage = "Cannot connect to the iTunes App Store";

    // Where the screen buys: by default the app's payment queue and product table, and the store's own
    // answer to whether this user may pay.
    struct Store {
        platform::PaymentQueue* paymentQueue = nullptr;
        std::string catalogPath;
        std::function<bool()> canMakePayments;
    };

    // `nib` names the layout of the screen ("Layout/<nib>.json"); `purchaseType` is what it sells: a tube's
    // item type 4 to 7, or 1 for all tubes.
    PurchaseWithOffers(std::string nib, int32_t purchaseType);
    PurchaseWithOffers(std::string nib, int32_t purchaseType, Store store);
    ~PurchaseWithOffers() override;

    PurchaseWithOffersDelegate* delegate() const { return m_delegate; }
    void setDelegate(PurchaseWithOffersDelegate* delegate) { m_delegate = delegate; }

    int32_t purchaseType() const { return m_purchaseType; }
    bool inRestoreProcess() const { return m_inRestoreProcess; }
    bool inAppPurchaseEnabled() const { return m_inAppPurchaseEnabled; }
    bool appCircleEnabled() const { return m_appCircleEnabled; }
    const std::map<std::string, platform::Product>& availableProducts() const { return m_availableProducts; }
    const std::optional<platform::Payment>& productPayment() const { return m_productPayment; }
    const std::shared_ptr<PurchasePack>& purchasePackOne() const { return m_purchasePackOne; }
    const std::shared_ptr<PurchasePack>& purchasePackAll() const { return m_purchasePackAll; }
    const std::shared_ptr<PurchasePack>& purchasePackOffer() const { return m_purchasePackOffer; }
    const std::string& appCircleRewardType() const { return m_appCircleRewardType; }
    // The buy buttons in stacking order; none until the screen has shown them.
    const std::optional<std::vector<std::shared_ptr<PurchaseButton>>>& purchaseButtons() const
    {
        return m_purchaseButtons;
    }
    const platform::NumberFormatter& numberFormatter() const { return m_numberFormatter; }
    bool isDisappearing() const { return m_isDisappearing; }
    bool isClosed() const { return m_closed; }

    // Outlets.
    const std::shared_ptr<platform::ImageView>& backgroundImageView() const { return m_backgroundImageView; }
    const std::shared_ptr<platform::ActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }
    const std::shared_ptr<platform::Label>& lblTitle() const { return m_lblTitle; }
    const std::shared_ptr<platform::Button>& btnExit() const { return m_btnExit; }
    const std::shared_ptr<PurchaseButton>& btnBuyOne() const { return m_btnBuyOne; }
    const std::shared_ptr<PurchaseButton>& btnBuyAll() const { return m_btnBuyAll; }

    // ---- The screen
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    void requestProductData();
    void showPurchaseScreen();
    void positionAndAddButtons();
    void toggleButtons(bool show);
    void buttonSelected(platform::Button* button) override;
    void closePurchaseView();

    // ---- Offers
    void openOfferView(const std::shared_ptr<AppCircleOffer>& offer, const std::shared_ptr<PurchasePack>& pack);
    // An offer source's answer; none when it had no offer.
    void gotNewAppCircleOffer(const std::shared_ptr<AppCircleOffer>& offer) override;
    void closeAppCircleView();
    // The offer screen while it is open.
    const std::shared_ptr<AppCircleOfferView>& appCircleOfferView() const { return m_appCircleOffer; }

    // ---- Restores (nothing on the screen starts one)
    void checkIfAnyTransactionCanBeRestored();
    // The product a transaction pays for; for a restored one, that of the purchase it restores.
    static std::string getProductIdentifierFromTransaction(const platform::PaymentTransaction& transaction);

    // ---- The store's answers
    void productsRequestDidReceiveResponse(platform::ProductsRequest& request,
        const platform::ProductsResponse& response) override;
    void requestDidFailWithError(platform::ProductsRequest& request, const std::string& error) override;
    void paymentQueueUpdatedTransactions(platform::PaymentQueue& queue,
        const platform::PaymentTransactions& transactions) override;
    void paymentQueueRestoreCompletedTransactionsFailedWithError(platform::PaymentQueue& queue,
        const platform::PaymentError& error) override;
    void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int index) override;

    // The alert text for a failed payment's error code.
    static std::string messageForError(int code);
    // A product bought that this app cannot credit stays in the store's queue and comes back each time the
    // store opens: it is logged once a run. Forgetting the ones logged starts over as a new run would; lets
    // tests start from a fresh run whatever ran before them in the process.
    static void logUnknownProductOnce(const std::string& productIdentifier);
    static void forgetLoggedUnknownProducts();

protected:
    // Hooks of the product's screen.
    virtual void addPurchaseButtons() { }
    virtual void recordTransaction(const platform::PaymentTransaction&) { }
    // Whether the product is one this app sells (one it can credit).
    virtual bool sellsProduct(const std::string& productIdentifier) const;
    // Credits what the product gives; false when nothing could be credited.
    virtual bool provideContentForProduct(const std::string&) { return false; }
    virtual void setEnabledProviders();
    virtual void initPurchasePacksWithOffers();

    // Starts the request for the prices of these products. A store that cannot answer never calls back;
    // the time-out then ends the wait.
    virtual void startProductsRequest(const std::set<std::string>& productIdentifiers);

    // The status to credit: the presenter's, else the app's.
    std::shared_ptr<CharacterStatus> characterStatus() const;
    bool canMakePayments() const;
    platform::PaymentQueue& paymentQueue() const;
    bool isTablet() const;
    void addPurchaseButton(const std::shared_ptr<PurchaseButton>& button) { m_purchaseButtons->push_back(button); }
    void setBtnBuyOne(std::shared_ptr<PurchaseButton> button) { m_btnBuyOne = std::move(button); }
    void setBtnBuyAll(std::shared_ptr<PurchaseButton> button) { m_btnBuyAll = std::move(button); }
    void setInAppPurchaseEnabled(bool enabled) { m_inAppPurchaseEnabled = enabled; }
    void setAppCircleEnabled(bool enabled) { m_appCircleEnabled = enabled; }
    std::shared_ptr<PurchasePack> m_purchasePackOne;
    std::shared_ptr<PurchasePack> m_purchasePackAll;
    std::shared_ptr<PurchasePack> m_purchasePackOffer;
    std::map<std::string, platform::Product> m_availableProducts;
    platform::NumberFormatter m_numberFormatter;

private:
    void showAlert(const std::string& message);
    // Waiting for the store or an offer source: the time-out runs until the answer comes.
    void startWaitingForAnswer();
    void stopWaitingForAnswer();
    void answerTimedOut();
    void cancelProductsRequest();
    // Credits a purchased or restored transaction and finishes it. One that could not be credited (a product
    // the app does not sell) stays in the queue: finished, it would be paid for and lost.
    bool provideContentForTransaction(const std::shared_ptr<platform::PaymentTransaction>& transaction,
        const std::string& productIdentifier);
    void startSpinner();
    void stopSpinner();
    bool isSpinning() const;

    std::string m_nib;
    Store m_store;
    bool m_inRestoreProcess = false;
    int32_t m_purchaseType;
    std::shared_ptr<platform::ProductsRequest> m_productRequest;
    std::optional<platform::Payment> m_productPayment;
    std::shared_ptr<AppCircleOfferView> m_appCircleOffer;
    std::string m_appCircleRewardType;
    bool m_inAppPurchaseEnabled = false;
    bool m_appCircleEnabled = false;
    bool m_isDisappearing = false;
    bool m_closed = false;
    std::optional<std::vector<std::shared_ptr<PurchaseButton>>> m_purchaseButtons;
    PurchaseWithOffersDelegate* m_delegate = nullptr;
    std::vector<std::shared_ptr<platform::AlertView>> m_alerts;

    std::shared_ptr<platform::ImageView> m_backgroundImageView;
    std::shared_ptr<platform::ActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<platform::Label> m_lblTitle;
    std::shared_ptr<platform::Button> m_btnExit;
    std::shared_ptr<PurchaseButton> m_btnBuyOne;
    std::shared_ptr<PurchaseButton> m_btnBuyAll;
};

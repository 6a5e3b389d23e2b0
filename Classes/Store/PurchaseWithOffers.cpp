/*
 * Runs the store screen. It fetches prices for the catalogue's product identifiers and lays out
 * the purchase buttons. A touch either starts a payment, opens an install-offer view for a pack
 * that has offers, or asks an offer source for a free offer. The screen observes the payment queue
 * from construction, credits purchased and restored products through provideContentForProduct, and
 * finishes a transaction only once it is credited. A single named timeout covers both the price
 * request and the wait for an offer. Once m_closed is set every callback returns early, and the
 * dismissal of any alert closes the screen.
 */
#include "Classes/Store/PurchaseWithOffers.h"

#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/SceneLayout.h"
#include "Classes/Store/AppCircleOfferView.h"
#include "Classes/Store/AppCircleOffers.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/CharacterStatus.h"
#include "Classes/Store/PurchasePack.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/TapJoyOffers.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

#include <algorithm>

namespace {

// The name the answer timeout is scheduled under; stopWaitingForAnswer cancels by this name, so a
// wait needs no handle of its own.
constexpr const char* kAnswerTimeoutSelector = "answerTimedOut";

// Label for analytics events; it is "none" when no catalogue is installed, so logging never
// requires one.
std::string offerIdentifier(int32_t type)
{
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    return packs ? packs->getOfferIdentifier(type) : PurchasePacks::kNoIdentifier;
}

// The products bought that this app cannot credit, logged so far in this run.
std::set<std::string>& loggedUnknownProducts()
{
    // Static for the process, so each unknown product is logged at most once per run, however many
    // screens see it.
    static std::set<std::string> logged;
    return logged;
}

// Matches by pointer: the transaction counts only if that very object is still in the queue's
// transaction list.
bool isUnfinished(const platform::PaymentQueue& queue, const std::shared_ptr<platform::PaymentTransaction>& t)
{
    const platform::PaymentTransactions& unfinished = queue.transactions();
    return std::find(unfinished.begin(), unfinished.end(), t) != unfinished.end();
}

} // namespace

// A default Store has no catalogue path, no payment-permission check and no queue of its own, so
// the platform's default queue and check are used.
PurchaseWithOffers::PurchaseWithOffers(std::string nib, int32_t purchaseType)
    : PurchaseWithOffers(std::move(nib), purchaseType, Store{})
{
}

PurchaseWithOffers::PurchaseWithOffers(std::string nib, int32_t purchaseType, Store store)
    : m_nib(std::move(nib))
    , m_store(std::move(store))
    , m_purchaseType(purchaseType)
{
    // Observing from the start: purchases an earlier run never delivered come to this screen too.
    paymentQueue().addTransactionObserver(this);
}

// Detaches everything that holds a raw pointer back to the screen: the offer view, scheduled
// calls, the payment queue, the products request, the alerts and the purchase buttons. Alerts lose
// their delegate before being dismissed, so the dismissal cannot call closePurchaseView on an
// object being destroyed.
PurchaseWithOffers::~PurchaseWithOffers()
{
    if (m_appCircleOffer)
        m_appCircleOffer->setDelegate(nullptr);
    platform::RunLoop::main().cancelAll(this);
    paymentQueue().removeTransactionObserver(this);
    cancelProductsRequest();
    for (const auto& alert : m_alerts) {
        alert->setDelegate(nullptr);
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
    if (m_purchaseButtons)
        for (const auto& button : *m_purchaseButtons)
            button->setDelegate(nullptr);
    if (m_btnExit)
        m_btnExit->removeTarget(this);
}

// ---- The screen

void PurchaseWithOffers::loadView()
{
    const platform::Rect bounds = platform::Screen::main().bounds();
    const bool tablet = isTablet();
    // Each view takes its frame from the named layout zone when the layout has one, and otherwise
    // from a fallback computed from the screen bounds.
    SceneLayout layout = SceneLayout::named(m_nib);

    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::black());

    m_backgroundImageView = std::make_shared<platform::ImageView>(layout.zone("backgroundImageView").value_or(bounds));
    root->addSubview(m_backgroundImageView);

    m_activityIndicator = std::make_shared<platform::ActivityIndicatorView>(
        platform::ActivityIndicatorStyle::WhiteLarge);
    if (std::optional<platform::Rect> frame = layout.zone("activityIndicator"))
        m_activityIndicator->setFrame(*frame);
    else
        m_activityIndicator->setCenter(bounds.center());
    root->addSubview(m_activityIndicator);

    // The fallback title spans the full width, with its top 30 points below the screen's centre.
    m_lblTitle = std::make_shared<platform::Label>(
        layout.zone("lblTitle").value_or(platform::Rect(0, bounds.center().y + 30, bounds.width(), tablet ? 44 : 30)));
    m_lblTitle->setFont(platform::Font::boldSystemFont(tablet ? 28 : 17));
    m_lblTitle->setTextColor(platform::Color::white());
    // A dark halo: the status line stands over the pale lab.
    m_lblTitle->setOutline({platform::Color{0, 0, 0, 0.8f}, tablet ? 2.0 : 1.5});
    m_lblTitle->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(m_lblTitle);

    // The way out never depends on the store: without its layout it still sits in the top right corner.
    std::optional<SceneLayout::Button> exit = layout.button("btnExit");
    m_btnExit = std::make_shared<platform::Button>();
    // The fallback exit frame keeps a 5-point margin on phones (30 wide, 35 from the right edge)
    // and a 10-point margin on tablets (40 wide, 50 from the right edge).
    m_btnExit->setFrame(exit ? exit->frame
                             : (tablet ? platform::Rect(bounds.width() - 50, 10, 40, 40)
                                       : platform::Rect(bounds.width() - 35, 5, 30, 30)));
    // The layout's image name is used only when it is given; an empty name falls back to the X
    // picture for the device.
    m_btnExit->setImage(platform::Image::named(exit && !exit->image.empty() ? exit->image
            : tablet                                                        ? "XIpad.png"
                                                                            : "X.png"));
    m_btnExit->setTag(kTagExit);
    // The exit button goes through the same buttonSelected as the buy buttons, where kTagExit is
    // checked before the busy test, so exit works while the spinner runs.
    m_btnExit->addTarget(this, platform::ControlEvent::TouchDown, [this] { buttonSelected(m_btnExit.get()); });
    root->addSubview(m_btnExit);

    setView(root);
}

void PurchaseWithOffers::viewDidLoad()
{
    // The spinner is started and the buttons hidden before anything is fetched, so buttonSelected
    // refuses every touch except exit until loading ends.
    startSpinner();
    m_lblTitle->setText(platform::localized("Just a moment..."));
    toggleButtons(false);
    setEnabledProviders();
    initPurchasePacksWithOffers();
    // setEnabledProviders runs first because the two flags it may set decide this branch: offers
    // without in-app purchase show the screen at once, and anything else asks the store for prices
    // first.
    if (m_appCircleEnabled && !m_inAppPurchaseEnabled)
        showPurchaseScreen();
    else
        requestProductData();
}

void PurchaseWithOffers::viewWillDisappear(bool animated)
{
    // Between viewWillDisappear and viewDidDisappear, buttonSelected ignores every touch, exit
    // included.
    m_isDisappearing = true;
    ViewController::viewWillDisappear(animated);
}

void PurchaseWithOffers::viewDidDisappear(bool animated)
{
    m_isDisappearing = false;
    ViewController::viewDidDisappear(animated);
}

bool PurchaseWithOffers::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // Orientation 1 is always accepted and 2 only on a tablet; every other value is refused.
    return orientation == 1 || (orientation == 2 && isTablet());
}

void PurchaseWithOffers::setEnabledProviders() { }

void PurchaseWithOffers::initPurchasePacksWithOffers()
{
    // Without a catalogue the packs stay null, so no button finds offers and buttonSelected finds
    // no product to sell.
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    if (!packs) {
        platform::log("PurchaseWithOffers: no pack catalogue; the store has nothing to sell");
        return;
    }
    // A hook that names no identifier yields a null pack instead of a lookup.
    auto packOf = [&packs](std::optional<std::string> id) { return id ? packs->getPackWithId(*id) : nullptr; };
    m_purchasePackOne = packOf(packs->getPurchaseIdentifier(m_purchaseType));
    m_purchasePackAll = packOf(packs->getPurchaseIdentifier(kTagAllTubes));
    m_appCircleRewardType = packs->getOfferIdentifier(m_purchaseType);
    // The offer pack is looked up by the offer identifier directly; the base hook's "none" finds a
    // pack only if the catalogue builds one under that id.
    m_purchasePackOffer = packs->getPackWithId(m_appCircleRewardType);
    // Each product pack may be earned by installing a grid app of its price instead.
    const auto* gridItems = AppsGridNews::sharedAppsGridNews()->getGridItems();
    std::shared_ptr<AppsGridOffers> gridOffers = AppsGridOffers::sharedOffers();
    // Offers are matched to each pack's price. Without grid items the list is emptied, which makes
    // hasOffers false and sends that button down the payment path.
    for (const auto& pack : {m_purchasePackOne, m_purchasePackAll})
        if (pack)
            pack->setOffersArray(gridItems ? gridOffers->getOffersForPrice(pack->price(), *gridItems)
                                           : std::vector<std::shared_ptr<AppCircleOffer>>{});
}

void PurchaseWithOffers::requestProductData()
{
    // Cleared so that any purchase delivered from here on closes the screen.
    m_inRestoreProcess = false;
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    // With no catalogue the request still goes out with no identifiers, and an empty answer ends
    // in the cannot-connect alert.
    std::set<std::string> identifiers = packs ? packs->getProductIdentifiers(m_purchaseType) : std::set<std::string>{};
    // The timeout is armed before the request starts, so even an immediate answer finds it there
    // to cancel.
    startWaitingForAnswer();
    startProductsRequest(identifiers);
}

void PurchaseWithOffers::startProductsRequest(const std::set<std::string>& productIdentifiers)
{
    // Only one request is live at a time. Cancelling the old one first also clears its delegate,
    // and the callbacks below drop any answer whose request is not the current one.
    cancelProductsRequest();
    // A non-empty catalogPath selects the constructor that reads products from that catalogue.
    m_productRequest = m_store.catalogPath.empty()
        ? std::make_shared<platform::ProductsRequest>(productIdentifiers)
        : std::make_shared<platform::ProductsRequest>(productIdentifiers, m_store.catalogPath);
    m_productRequest->setDelegate(this);
    m_productRequest->start();
}

void PurchaseWithOffers::productsRequestDidReceiveResponse(platform::ProductsRequest& request,
    const platform::ProductsResponse& response)
{
    // An answer for a stale request, or one arriving after closing, has no effect.
    if (&request != m_productRequest.get() || m_closed)
        return;
    stopWaitingForAnswer();
    // Identifiers the store does not know are simply not sold.
    for (const platform::Product& product : response.products)
        m_availableProducts[product.productIdentifier] = product;
    // Products are keyed by identifier, so a repeated identifier keeps the last product. An answer
    // with no product leads to the alert, whose dismissal closes the screen.
    if (m_availableProducts.empty())
        showAlert(kCannotConnectMessage);
    else
        showPurchaseScreen();
}

void PurchaseWithOffers::requestDidFailWithError(platform::ProductsRequest& request, const std::string& error)
{
    if (&request != m_productRequest.get() || m_closed)
        return;
    platform::log("PurchaseWithOffers: the store gave no prices: %s", error.c_str());
    stopWaitingForAnswer();
    showAlert(kCannotConnectMessage);
}

void PurchaseWithOffers::showPurchaseScreen()
{
    // Runs only once. The button list's presence marks the screen as shown, and the list is
    // created before any button is added, so a re-entrant call returns here.
    if (m_purchaseButtons)
        return;
    m_purchaseButtons.emplace();
    stopSpinner();
    m_lblTitle->setText("");
    if (m_inAppPurchaseEnabled && !m_availableProducts.empty())
        m_numberFormatter.setLocale(m_availableProducts.begin()->second.priceLocale);
    addPurchaseButtons();
    positionAndAddButtons();
    toggleButtons(true);
}

void PurchaseWithOffers::positionAndAddButtons()
{
    if (!m_purchaseButtons)
        return;
    const bool tablet = isTablet();
    const double x = tablet ? 130 : 40;
    const double width = tablet ? 556 : 278;
    const double height = tablet ? 258 : 129;
    const double gap = tablet ? 2 : 1;
    const double topMargin = tablet ? 60 : 30;
    const size_t n = m_purchaseButtons->size();
    // Stacks the buttons at a fixed x, centring the column vertically and then shifting it down by
    // topMargin. For example, on a phone with three buttons total = (129 + 1) × 2 + 129 = 389, so
    // in a view 480 high the first top is 30 + (480 − 389) / 2 = 75.5, and the others follow every
    // 130 points.
    const double total = n <= 1 ? height : (height + gap) * double(n - 1) + height;
    double y = topMargin + (view()->bounds().height() - total) * 0.5;
    for (const auto& button : *m_purchaseButtons) {
        button->setFrame(platform::Rect(x, y, width, height));
        view()->addSubview(button);
        y += height + gap;
    }
    // The goods' badges stick out of the buttons; the exit button stays on top of them.
    view()->bringSubviewToFront(m_btnExit.get());
}

void PurchaseWithOffers::toggleButtons(bool show)
{
    // The exit button is left alone: the screen can be left while it waits.
    for (PurchaseButton* button : {m_btnBuyAll.get(), m_btnBuyOne.get()})
        if (button)
            button->setHidden(!show);
    if (m_purchaseButtons)
        for (const auto& button : *m_purchaseButtons)
            button->setHidden(!show);
}

void PurchaseWithOffers::buttonSelected(platform::Button* button)
{
    // Touches during disappearance or after closing do nothing at all.
    if (!button || m_isDisappearing || m_closed)
        return;
    const int tag = button->tag();
    if (tag == kTagExit) {
        closePurchaseView();
        return;
    }
    // Every tag except exit is refused while the spinner runs, which is how a payment or offer in
    // progress blocks a second one.
    if (isSpinning())
        return;

    if (tag == kTagFreeOffer) {
        std::shared_ptr<AppsGridNews> grid = AppsGridNews::sharedAppsGridNews();
        std::shared_ptr<CharacterStatus> status = characterStatus();
        OfferSource* source = nullptr;
        // The offer source depends on which provider the grid enables: the delegate's source for
        // the provider checked first, otherwise the character status's app-circle offers. With
        // neither, nothing starts, though the event below is still logged.
        if (grid->tapJoyEnabled())
            source = m_delegate ? m_delegate->getTapJoyOffers() : nullptr;
        else if (grid->appCircleEnabled() && status)
            source = status->appCircleOffers().get();
        if (source) {
            toggleButtons(false);
            startSpinner();
            startWaitingForAnswer();
            std::shared_ptr<AppCircleOffer> offer = source->getNewOfferFromCache();
            // The screen registers itself as the source's delegate so that the offer arrives in
            // gotNewAppCircleOffer, where the timeout armed above is stopped.
            source->setDelegate(std::dynamic_pointer_cast<PurchaseWithOffers>(shared_from_this()));
            source->gotNewCurrentOffer(offer);
        }
        QzAnalitics::event("AppCircleInstallApp", {{"purchaseItem", offerIdentifier(m_purchaseType)}});
        return;
    }

    std::shared_ptr<PurchasePack> offerPack;
    // A product pack that has install offers opens the offer view on that pack instead of starting
    // a payment.
    if (tag == m_purchaseType && m_purchasePackOne && m_purchasePackOne->hasOffers())
        offerPack = m_purchasePackOne;
    else if (tag == kTagAllTubes && m_purchasePackAll && m_purchasePackAll->hasOffers())
        offerPack = m_purchasePackAll;
    if (offerPack) {
        toggleButtons(false);
        startSpinner();
        openOfferView(nullptr, offerPack);
        return;
    }

    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    std::optional<std::string> productIdentifier = packs ? packs->getPurchaseIdentifier(tag) : std::nullopt;
    // A tag the catalogue sells no product for is logged and ignored, and the buttons stay as they
    // are.
    if (!productIdentifier) {
        platform::log("PurchaseWithOffers: a button of type %d sells no product", tag);
        return;
    }
    m_lblTitle->setText(platform::localized("Purchase in progress"));
    startSpinner();
    toggleButtons(false);
    // Requests one unit of the product; the payment is kept in m_productPayment, and its outcome
    // arrives through paymentQueueUpdatedTransactions.
    m_productPayment = platform::Payment{*productIdentifier, 1};
    paymentQueue().addPayment(*m_productPayment);
    QzAnalitics::event("InAppPurchaseStarted", {{"purchaseItem", offerIdentifier(tag)}});
}

void PurchaseWithOffers::closePurchaseView()
{
    // Closing happens once; m_closed also makes every later callback return early.
    if (m_closed)
        return;
    // The presenter lets the screen go from its closePurchase.
    std::shared_ptr<platform::ViewController> self = shared_from_this();
    m_closed = true;
    stopWaitingForAnswer();
    cancelProductsRequest();
    paymentQueue().removeTransactionObserver(this);
    // The alerts are moved out and the member cleared before dismissal, with their delegates
    // removed. No dismissal can then re-enter alertViewDidDismissWithButtonIndex or change the
    // list being walked.
    std::vector<std::shared_ptr<platform::AlertView>> alerts = std::move(m_alerts);
    m_alerts.clear();
    for (const auto& alert : alerts) {
        alert->setDelegate(nullptr);
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
    // The screen is dismissed without animation before the delegate is told, and self keeps the
    // object alive through both steps.
    if (platform::ViewController* presenter = presentingViewController())
        presenter->dismissModalViewControllerAnimated(false);
    if (m_delegate)
        m_delegate->closePurchase();
}

// ---- Offers

void PurchaseWithOffers::openOfferView(const std::shared_ptr<AppCircleOffer>& offer,
    const std::shared_ptr<PurchasePack>& pack)
{
    // Only one offer view can be open at a time; a second call while one is open is ignored.
    if (m_appCircleOffer)
        return;
    if (offer || pack) {
        m_appCircleOffer = std::make_shared<AppCircleOfferView>(isTablet() ? AppCircleOfferView::kTabletNib
                                                                           : AppCircleOfferView::kPhoneNib,
            offer);
        m_appCircleOffer->setDelegate(this);
        m_appCircleOffer->setCharacterStatus(characterStatus());
        // An offer brings its reward cookies; a pack alone is handed to the view instead.
        if (offer)
            m_appCircleOffer->setFlurryOfferCookies(AppCircleOffers::getUserCookiesForOffer(m_appCircleRewardType, 1));
        else
            m_appCircleOffer->setPurchasePack(pack);
        presentModalViewController(m_appCircleOffer, true);
        return;
    }
    // No offer came: the store stays as it was.
    stopSpinner();
    // Both arguments null means the source found no offer, so the spinner stops and the buttons
    // come back.
    toggleButtons(true);
}

void PurchaseWithOffers::gotNewAppCircleOffer(const std::shared_ptr<AppCircleOffer>& offer)
{
    if (m_closed)
        return;
    // The timeout armed by the free-offer request is stopped first; a null offer then restores the
    // buttons in openOfferView.
    stopWaitingForAnswer();
    openOfferView(offer, nullptr);
}

// Called when the offer view closes: it restores the buttons and releases the view, clearing the
// view's delegate first so it cannot call back into this screen.
void PurchaseWithOffers::closeAppCircleView()
{
    stopSpinner();
    toggleButtons(true);
    if (m_appCircleOffer)
        m_appCircleOffer->setDelegate(nullptr);
    m_appCircleOffer.reset();
}

// ---- Transactions

void PurchaseWithOffers::paymentQueueUpdatedTransactions(platform::PaymentQueue& queue,
    const platform::PaymentTransactions& transactions)
{
    // Closing lets the presenter drop the screen: it stays alive until the whole batch is handled.
    std::shared_ptr<platform::ViewController> self = shared_from_this();
    // After closing the batch is left alone, so nothing is credited or finished by this screen.
    if (m_closed)
        return;
    bool delivered = false;
    for (const auto& transaction : transactions) {
        // A transaction that reached the screen twice is credited once: only the queue's unfinished ones count.
        if (!transaction || !isUnfinished(queue, transaction))
            continue;
        switch (transaction->transactionState()) {
        case platform::PaymentTransactionState::Purchased: {
            const std::string& productIdentifier = transaction->payment().productIdentifier;
            // A product this screen does not sell is not finished, so it stays in the queue and is
            // only logged.
            if (!sellsProduct(productIdentifier)) {
                logUnknownProductOnce(productIdentifier);
                break;
            }
            // The transaction is recorded and logged before crediting; only a successful credit
            // finishes it and counts toward closing.
            recordTransaction(*transaction);
            QzAnalitics::event("InAppPurchaseCompleted", {{"purchaseItem", productIdentifier}});
            delivered |= provideContentForTransaction(transaction, productIdentifier);
            break;
        }
        case platform::PaymentTransactionState::Failed:
            // A failed payment is finished at once, and its alert closes the screen when
            // dismissed.
            queue.finishTransaction(transaction);
            showAlert(messageForError(transaction->error().code));
            break;
        case platform::PaymentTransactionState::Restored: {
            // A restored transaction is credited under its original product identifier.
            std::string productIdentifier = getProductIdentifierFromTransaction(*transaction);
            if (!sellsProduct(productIdentifier)) {
                logUnknownProductOnce(productIdentifier);
                break;
            }
            recordTransaction(*transaction);
            delivered |= provideContentForTransaction(transaction, productIdentifier);
            break;
        }
        case platform::PaymentTransactionState::Purchasing:
            break;
        }
    }
    // However many purchases one update holds, the screen closes once, after all of them are credited.
    if (delivered && !m_inRestoreProcess)
        closePurchaseView();
}

bool PurchaseWithOffers::provideContentForTransaction(const std::shared_ptr<platform::PaymentTransaction>& transaction,
    const std::string& productIdentifier)
{
    // Finishing comes only after crediting succeeds; a product that cannot be credited is logged
    // and stays unfinished in the queue.
    if (!provideContentForProduct(productIdentifier)) {
        logUnknownProductOnce(productIdentifier);
        return false;
    }
    paymentQueue().finishTransaction(transaction);
    return true;
}

// The base sells nothing, so every purchase is logged and left unfinished until a subclass names
// its products.
bool PurchaseWithOffers::sellsProduct(const std::string&) const { return false; }

void PurchaseWithOffers::checkIfAnyTransactionCanBeRestored()
{
    // Set before the request so that restored purchases are credited without closing the screen;
    // requestProductData clears it again.
    m_inRestoreProcess = true;
    paymentQueue().restoreCompletedTransactions();
}

void PurchaseWithOffers::paymentQueueRestoreCompletedTransactionsFailedWithError(platform::PaymentQueue&,
    const platform::PaymentError& error)
{
    if (!m_closed && error.code == platform::PaymentErrorPaymentCancelled)
        showAlert(kCannotConnectMessage);
}

std::string PurchaseWithOffers::getProductIdentifierFromTransaction(const platform::PaymentTransaction& transaction)
{
    // A restored transaction carries the purchase in originalTransaction; when that is absent, the
    // transaction's own payment is used.
    if (transaction.transactionState() == platform::PaymentTransactionState::Restored
        && transaction.originalTransaction())
        return transaction.originalTransaction()->payment().productIdentifier;
    return transaction.payment().productIdentifier;
}

// Maps four payment error codes to fixed messages; every other code, unknown ones included, gets
// the generic message.
std::string PurchaseWithOffers::messageForError(int code)
{
    switch (code) {
    case platform::PaymentErrorClientInvalid:
        return "Client is not allowed to issue the request";
    case platform::PaymentErrorPaymentCancelled:
        return "Purchase canceled";
    case platform::PaymentErrorPaymentInvalid:
        return "Purchase identifier was invalid";
    case platform::PaymentErrorPaymentNotAllowed:
        return "This device is not allowed to make the payment";
    default:
        return "Transaction cannot be completed";
    }
}

void PurchaseWithOffers::logUnknownProductOnce(const std::string& productIdentifier)
{
    // insert reports true only the first time an identifier is seen in this run, so a product
    // redelivered in every update is logged once.
    if (loggedUnknownProducts().insert(productIdentifier).second)
        platform::log("PurchaseWithOffers: \"%s\" was bought but is no product this app can credit; left "
                      "unfinished in the store's queue",
            productIdentifier.c_str());
}

// Emptying the set lets each unknown product be logged again.
void PurchaseWithOffers::forgetLoggedUnknownProducts() { loggedUnknownProducts().clear(); }

// ---- Alerts

void PurchaseWithOffers::showAlert(const std::string& message)
{
    // No alert is shown after closing. Each alert shown is kept so that closing and the destructor
    // can dismiss it quietly.
    if (m_closed)
        return;
    auto alert = std::make_shared<platform::AlertView>("", message, this, "OK");
    m_alerts.push_back(alert);
    alert->show();
}

void PurchaseWithOffers::alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int)
{
    // Whichever alert and button it is, dismissal forgets that alert by identity and then closes
    // the whole screen.
    std::erase_if(m_alerts, [&alert](const auto& shown) { return shown.get() == &alert; });
    closePurchaseView();
}

// ---- Waiting

void PurchaseWithOffers::startWaitingForAnswer()
{
    // Schedules answerTimedOut after kAnswerTimeout seconds under the shared name;
    // stopWaitingForAnswer cancels it.
    platform::RunLoop::main().performAfter(this, kAnswerTimeoutSelector, kAnswerTimeout, [this] { answerTimedOut(); });
}

void PurchaseWithOffers::stopWaitingForAnswer()
{
    platform::RunLoop::main().cancelPrevious(this, kAnswerTimeoutSelector);
}

void PurchaseWithOffers::answerTimedOut()
{
    // A timeout that fires after closing does nothing.
    if (m_closed)
        return;
    platform::log("PurchaseWithOffers: no answer after %.0f s; the store gives up", kAnswerTimeout);
    // Gives up on the request and stops the spinner; dismissing the alert then closes the screen.
    cancelProductsRequest();
    stopSpinner();
    showAlert(kCannotConnectMessage);
}

void PurchaseWithOffers::cancelProductsRequest()
{
    if (!m_productRequest)
        return;
    // The delegate is cleared before cancelling, so the cancelled request cannot report back into
    // this screen.
    m_productRequest->setDelegate(nullptr);
    m_productRequest->cancel();
    m_productRequest.reset();
}

// ---- Helpers

void PurchaseWithOffers::startSpinner()
{
    if (m_activityIndicator)
        m_activityIndicator->startAnimating();
}

void PurchaseWithOffers::stopSpinner()
{
    if (m_activityIndicator)
        m_activityIndicator->stopAnimating();
}

// The spinner doubles as the busy flag that buttonSelected checks.
bool PurchaseWithOffers::isSpinning() const { return m_activityIndicator && m_activityIndicator->isAnimating(); }

std::shared_ptr<CharacterStatus> PurchaseWithOffers::characterStatus() const
{
    // The delegate's character status is used first; without a delegate the app's shared one is
    // used, or null when there is no app object.
    if (m_delegate)
        return m_delegate->getCharacterStatus();
    MimbletAppDelegate* app = MimbletAppDelegate::shared();
    return app ? app->characterStatus() : nullptr;
}

bool PurchaseWithOffers::canMakePayments() const
{
    // A check supplied by the Store replaces the platform's own.
    return m_store.canMakePayments ? m_store.canMakePayments() : platform::PaymentQueue::canMakePayments();
}

platform::PaymentQueue& PurchaseWithOffers::paymentQueue() const
{
    // Uses the Store's queue when it holds one, otherwise the platform's default queue. Observer
    // registration, payments and finishing all go through this same queue.
    return m_store.paymentQueue ? *m_store.paymentQueue : platform::PaymentQueue::defaultQueue();
}

bool PurchaseWithOffers::isTablet() const { return platform::Screen::main().isTablet(); }

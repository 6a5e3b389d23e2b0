/*
 * The dog's store screen on top of the shared offers store: it decides which providers are on,
 * finds the unlimited pack, builds its buttons from the shared pack catalogue, and credits bought
 * products to the character status.
 */
#include "Classes/Store/TavPurchase.h"

#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Store/CharacterStatus.h"
#include "Classes/Store/PurchasePack.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/TavPurchaseButton.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/ImageView.h"

void TavPurchase::viewDidLoad()
{
    // The base setup runs first; the background image is replaced afterwards.
    PurchaseWithOffers::viewDidLoad();
    backgroundImageView()->setImage(SoundAnimation::animationStartImage());
}

void TavPurchase::setEnabledProviders()
{
    std::shared_ptr<CharacterStatus> status = characterStatus();
    // Offer-wall packs need a character status that reports offers as available; without a status
    // they are off.
    setAppCircleEnabled(status && status->areAppCircleOffersAvailable());
    setInAppPurchaseEnabled(canMakePayments());
}

void TavPurchase::initPurchasePacksWithOffers()
{
    // Base packs come first; the unlimited pack is then looked up by the product identifier of the
    // all-items type, and stays null when there is no catalogue, no identifier or no such pack.
    PurchaseWithOffers::initPurchasePacksWithOffers();
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    std::optional<std::string> unlimited = packs ? packs->getPurchaseIdentifier(PurchasePacks::kItemTypeAllItems)
                                                 : std::nullopt;
    m_purchasePackInfinity = unlimited ? packs->getPackWithId(*unlimited) : nullptr;
}

void TavPurchase::addPurchaseButtons()
{
    // Buttons are made in the order one, all, unlimited, then the free offer, each skipped when
    // its pack or provider is missing.
    setButtonPurchaseOneWithFrame({}, purchaseType());
    setButtonPurchaseAllWithFrame({});
    setButtonPurchaseInfinityWithFrame({});
    setButtonPurchaseOfferWithFrame({}, purchaseType());
}

std::shared_ptr<PurchaseButton> TavPurchase::productButton(const std::shared_ptr<PurchasePack>& pack,
    const platform::Rect& frame, int tag)
{
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    // No button when payments are off or the pack has no items; the store's product list must also
    // hold the pack's id, and that product's price, formatted, becomes the label.
    if (!packs || !pack || pack->getItemsCount() == 0 || !inAppPurchaseEnabled())
        return nullptr;
    auto product = availableProducts().find(pack->packId());
    if (product == availableProducts().end())
        return nullptr;
    auto button = PurchaseButton::buttonWithFrame<TavPurchaseButton>(frame,
        packs->getPurchaseButtonItemsFromPurchasePack(*pack), numberFormatter().stringFromNumber(product->second.price),
        tag, this);
    addPurchaseButton(button);
    return button;
}

void TavPurchase::setButtonPurchaseOneWithFrame(const platform::Rect& frame, int32_t type)
{
    if (auto button = productButton(purchasePackOne(), frame, type))
        setBtnBuyOne(button);
}

void TavPurchase::setButtonPurchaseAllWithFrame(const platform::Rect& frame)
{
    if (auto button = productButton(purchasePackAll(), frame, kTagAllTubes))
        setBtnBuyAll(button);
}

void TavPurchase::setButtonPurchaseInfinityWithFrame(const platform::Rect& frame)
{
    // The unlimited button is only added to the stack, not stored like the one and all buttons.
    productButton(m_purchasePackInfinity, frame, PurchasePacks::kItemTypeAllItems);
}

void TavPurchase::setButtonPurchaseOfferWithFrame(const platform::Rect& frame, int32_t)
{
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    const std::shared_ptr<PurchasePack>& pack = purchasePackOffer();
    // The free offer button depends on the offer provider, not on payments, and is labelled with
    // the localized FREE text.
    if (!packs || !pack || pack->getItemsCount() == 0 || !appCircleEnabled())
        return;
    addPurchaseButton(PurchaseButton::buttonWithFrame<TavPurchaseButton>(frame,
        packs->getPurchaseButtonItemsFromPurchasePack(*pack), platform::localized("FREE"), kTagFreeOffer, this));
}

bool TavPurchase::sellsProduct(const std::string& productIdentifier) const
{
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    return packs && packs->getPackWithId(productIdentifier);
}

bool TavPurchase::provideContentForProduct(const std::string& productIdentifier)
{
    std::shared_ptr<PurchasePacks> packs = PurchasePacks::sharedPacks();
    std::shared_ptr<PurchasePack> pack = packs ? packs->getPackWithId(productIdentifier) : nullptr;
    std::shared_ptr<CharacterStatus> status = characterStatus();
    // Without the pack or a status nothing is credited and false goes back to the caller.
    if (!pack || !status)
        return false;
    status->didPurchasePack(pack);
    return true;
}

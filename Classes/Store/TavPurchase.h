#pragma once

#include "Classes/Store/PurchaseWithOffers.h"

// The dog's store: a button for the tube's refill, one for all tubes and one for the unlimited pack (each
// when the store sells it), the free button of the tube's offer reward when an offer wall has an offer, and
// purchases credited to the character status. The lab opens it with the nib of the device kind.
class TavPurchase : public PurchaseWithOffers {
public:
    static constexpr const char* kTabletNib = "PellPurchaseIpad";
    static constexpr const char* kPhoneNib = "PellPurchase";

    using PurchaseWithOffers::PurchaseWithOffers;

    const std::shared_ptr<PurchasePack>& purchasePackInfinity() const { return m_purchasePackInfinity; }

    void viewDidLoad() override;

    // Each makes its button, when the pack gives something and the store sells it, and adds it to the stack.
    void setButtonPurchaseOneWithFrame(const platform::Rect& frame, int32_t purchaseType);
    void setButtonPurchaseAllWithFrame(const platform::Rect& frame);
    void setButtonPurchaseInfinityWithFrame(const platform::Rect& frame);
    void setButtonPurchaseOfferWithFrame(const platform::Rect& frame, int32_t purchaseType);

protected:
    void setEnabledProviders() override;
    void initPurchasePacksWithOffers() override;
    void addPurchaseButtons() override;
    bool sellsProduct(const std::string& productIdentifier) const override;
    bool provideContentForProduct(const std::string& productIdentifier) override;

private:
    // The button of a product pack, or none when the pack gives nothing, payments are off or the store did
    // not return its product.
    std::shared_ptr<PurchaseButton> productButton(const std::shared_ptr<PurchasePack>& pack,
        const platform::Rect& frame, int tag);

    std::shared_ptr<PurchasePack> m_purchasePackInfinity;
};

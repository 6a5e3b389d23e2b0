#pragma once

#include "Classes/Store/PurchaseButtonWithOffers.h"

// The dog's buy button: the goods side by side across the button, each with its amount. Four tubes with an
// install offer become one all-tubes picture (with the sum) beside the offer's app; the unlimited pack shows
// the all-tubes picture with its amount and three dots.
class TavPurchaseButton : public PurchaseButtonWithOffers {
public:
    void presentItems(const Items& items) override;
};

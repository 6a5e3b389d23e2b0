#pragma once

#include "Classes/Store/PurchaseButton.h"

class BubblePickerNumbers;

// A buy button that can place each of its goods: a picture with its amount under it, or the icon of an app
// whose install earns the pack, joined to the goods before it by a plus sign.
class PurchaseButtonWithOffers : public PurchaseButton {
public:
    // Places one item with its top-left corner at `position` and answers the view of its picture or icon.
    // `imgCorrection` shifts the amount sideways and `labelCorrection` down from the picture's bottom;
    // `previousItemPosition` is the right edge of the item before (where the plus sign's gap starts).
    std::shared_ptr<platform::View> presentItem(const PurchaseButtonItem& item, platform::Point position,
        BubblePickerNumbers& numbers, int imgCorrection, float labelCorrection, int previousItemPosition);
};

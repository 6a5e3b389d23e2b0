/*
 * Lays the goods of a dog store button across it in a row, left to right at a fixed step. It first
 * drops null items and merges four tubes plus an offer into one picture, then places merged or
 * unlimited items itself and hands every other item to presentItem, passing along the right edge
 * of the item before it.
 */
#include "Classes/Store/TavPurchaseButton.h"

#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/PurchaseButtonItem.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/UI/ImageView.h"

#include <cmath>

namespace {

// Four tubes and an offer: the tubes as one all-tubes item, then the offer.
PurchaseButton::Items mergedTubes(const PurchaseButton::Items& items, const std::string& allTubesImage)
{
    // The last offer item found is kept, and every other item adds its amount: four tubes of 75
    // become one merged item of 300.
    std::shared_ptr<PurchaseButtonItem> offer;
    int32_t sum = 0;
    for (const auto& item : items) {
        if (item->type() == PurchaseButtonItem::kItemTypeAppOffer)
            offer = item;
        else
            sum += item->amount();
    }
    return {std::make_shared<PurchaseButtonItem>(sum, allTubesImage, PurchaseButton::kItemTypeMergedTubes), offer};
}

bool holdsOffer(const PurchaseButton::Items& items)
{
    for (const auto& item : items)
        if (item && item->type() == PurchaseButtonItem::kItemTypeAppOffer)
            return true;
    return false;
}

} // namespace

void TavPurchaseButton::presentItems(const Items& given)
{
    const bool tablet = isTablet();
    const std::string allTubesImage = tablet ? "allTubesIpad.png" : "allTubes.png";
    const bool unlimited = tag() == PurchasePacks::kItemTypeAllItems;

    Items items;
    for (const auto& item : given)
        if (item)
            items.push_back(item);
    // Only exactly five items that include an offer are merged.
    if (holdsOffer(items) && items.size() == 5)
        items = mergedTubes(items, allTubesImage);
    // A single unlimited item shows the all-tubes picture instead of its own.
    if (unlimited && items.size() == 1)
        items.front()->setImage(allTubesImage);
    if (items.empty())
        return;

    const double n = double(items.size());
    // Start and step come from the item count: on a phone with two items x0 is 278/3 - 6.5, about
    // 86.2, truncated to 86, and the step is 89; on a tablet with two items they are 172 and 178.
    const int x0 = int(tablet ? 556 / (n + 1) - 13 : 278 / (n + 1) - 6.5);
    const int step = tablet ? x0 + 6 : x0 + 3;
    const double y = tablet ? 60 : 30;
    const int amountShift = tablet ? -10 : -5;

    BubblePickerNumbers numbers;
    int x = x0;
    int previousRight = 0;
    for (const auto& item : items) {
        std::shared_ptr<platform::View> placed;
        if (item->type() == kItemTypeMergedTubes || unlimited) {
            // Centred on x, with the amount a little to the left under it.
            std::shared_ptr<platform::Image> picture = item->image().empty() ? nullptr
                                                                             : platform::Image::named(item->image());
            platform::Size size = platform::Image::sizeOf(picture);
            auto pictureView = std::make_shared<platform::ImageView>(picture);
            pictureView->setFrame(platform::Rect(std::trunc(x - size.width / 2), y, size.width, size.height));
            addSubview(pictureView);
            // The unlimited count shows with trailing dots, any other amount as plain +N.
            std::shared_ptr<platform::Image> amount = item->amount() == TavStatus::kUnlimitedCount
                ? numbers.getImageForNumberWithPlusPrefixAndDotDotDot(item->amount())
                : numbers.getImageForNumberWithPlusPrefix(item->amount());
            platform::Size amountSize = platform::Image::sizeOf(amount);
            platform::Rect p = pictureView->frame();
            auto amountView = std::make_shared<platform::ImageView>(amount);
            // The amount sits 5 pixels above the picture's bottom edge, centred under it and
            // shifted left by 5 on a phone or 10 on a tablet.
            amountView->setFrame(platform::Rect(std::trunc(p.center().x - amountSize.width / 2 + amountShift),
                std::trunc(p.maxY() - 5), amountSize.width, amountSize.height));
            addSubview(amountView);
            placed = pictureView;
        } else {
            placed = presentItem(*item, {double(x), y}, numbers, amountShift, -5, previousRight);
        }
        // The right edge of each placed view is passed to the next presentItem call.
        previousRight = int(placed->frame().minX() + placed->frame().width());
        x += step;
    }
}

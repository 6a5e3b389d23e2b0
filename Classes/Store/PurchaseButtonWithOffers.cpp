/*
 * Places one good on a purchase button and returns the view it added for it. A bundle picture gets
 * its amount centred under it, drawn by the number-image helper with a plus prefix. An app-offer
 * item gets a rounded, framed icon with no amount, plus a plus sign in the gap to its left. The
 * caller chains items by passing the previous item's right edge as previousItemPosition.
 */
#include "Classes/Store/PurchaseButtonWithOffers.h"

#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/PurchaseButtonItem.h"
#include "Platform/UI/ImageView.h"

#include <cmath>

std::shared_ptr<platform::View> PurchaseButtonWithOffers::presentItem(const PurchaseButtonItem& item,
    platform::Point position, BubblePickerNumbers& numbers, int imgCorrection, float labelCorrection,
    int previousItemPosition)
{
    using platform::Image;
    using platform::Rect;

    if (item.type() != PurchaseButtonItem::kItemTypeAppOffer) {
        // An empty path, which getPurchaseButtonItem uses when a type has no image path, loads no
        // image at all.
        std::shared_ptr<Image> picture = item.image().empty() ? nullptr : Image::named(item.image());
        platform::Size size = Image::sizeOf(picture);
        auto pictureView = std::make_shared<platform::ImageView>(picture);
        pictureView->setFrame(Rect(position.x, position.y, size.width, size.height));
        addSubview(pictureView);

        std::shared_ptr<Image> amount = numbers.getImageForNumberWithPlusPrefix(item.amount());
        platform::Size amountSize = Image::sizeOf(amount);
        Rect p = pictureView->frame();
        auto amountView = std::make_shared<platform::ImageView>(amount);
        // The amount is centred under the picture, shifted sideways by imgCorrection and placed
        // labelCorrection below the picture's bottom, with both coordinates truncated to whole
        // points.
        amountView->setFrame(Rect(std::trunc(p.center().x - amountSize.width / 2 + imgCorrection),
            std::trunc(p.maxY() + labelCorrection), amountSize.width, amountSize.height));
        addSubview(amountView);
        return pictureView;
    }

    // The app's icon, rounded and framed, centred on the button's height; no amount.
    const bool tablet = isTablet();
    platform::Size iconSize = Image::sizeOf(item.appImage());
    auto icon = std::make_shared<platform::ImageView>(item.appImage());
    icon->setFrame(
        Rect(position.x, std::trunc(frame().height() - iconSize.height) * 0.5, iconSize.width, iconSize.height));
    icon->layer().setCornerRadius(10);
    icon->layer().setBorderWidth(2);
    icon->layer().setBorderColor(platform::Color::black());
    icon->layer().setMasksToBounds(true);
    addSubview(icon);

    // The plus sign sits in the middle of the gap between the goods before and the icon.
    std::shared_ptr<Image> plusImage = Image::named(tablet ? "plusSignIpad.png" : "plusSign.png");
    platform::Size plusSize = Image::sizeOf(plusImage);
    double gap = std::trunc(icon->frame().minX() - previousItemPosition - plusSize.width);
    // Example: previous edge 100, icon at x 160, plus sign 20 wide. Then gap = 160 - 100 - 20 = 40
    // and plusX = 100 + 20 = 120, so the sign spans 120 to 140 with 20 points free on each side.
    double plusX = previousItemPosition + std::trunc(gap / 2);
    Rect i = icon->frame();
    auto plus = std::make_shared<platform::ImageView>(plusImage);
    plus->setFrame(Rect(plusX, std::trunc(i.center().y - plusSize.height / 2), plusSize.width, plusSize.height));
    addSubview(plus);
    return icon;
}

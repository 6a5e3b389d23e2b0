/*
 * Builds a store buy button in a fixed order. The picture sets its size, a touch-down is forwarded
 * to the delegate, then come the badge and a price label centred on the badge, and last the goods
 * through the virtual presentItems, which this class leaves empty. The delegate pointer is read at
 * each touch, so clearing it with setDelegate stops the forwarding at once.
 */
#include "Classes/Store/PurchaseButton.h"

#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

#include <cmath>

PurchaseButton::PurchaseButton() = default;

// Drops the touch-down action registered in initWithFrame, whose lambda captures this.
PurchaseButton::~PurchaseButton() { removeTarget(this); }

bool PurchaseButton::isTablet() { return platform::Screen::main().isTablet(); }

void PurchaseButton::initWithFrame(const platform::Rect& frame, const Items& items, const std::string& price, int tag,
    PurchaseButtonDelegate* delegate)
{
    const bool tablet = isTablet();
    // The tag set here is what the store screen's buttonSelected switches on to choose between
    // exit, free offer, offer pack and payment.
    setFrame(frame);
    setTag(tag);
    m_delegate = delegate;

    // The picture decides the size; the origin given is dropped, the store places the button afterwards.
    std::shared_ptr<platform::Image> picture = platform::Image::named(tablet ? "buttonBuyIpad.png" : "buttonBuy.png");
    setImage(picture);
    setFrame(platform::Rect({0, 0}, platform::Image::sizeOf(picture)));

    addTarget(this, platform::ControlEvent::TouchDown, [this] {
        if (m_delegate)
            m_delegate->buttonSelected(this);
    });

    std::shared_ptr<platform::Image> badgeImage = platform::Image::named(tablet ? "badgeIpad.png" : "badge.png");
    platform::Size badgeSize = platform::Image::sizeOf(badgeImage);
    m_badge = std::make_shared<platform::ImageView>(badgeImage);
    m_badge->setFrame(platform::Rect(tablet ? -100 : -40, tablet ? -20 : 0, badgeSize.width, badgeSize.height));
    addSubview(m_badge);

    const platform::Size labelSize = tablet ? platform::Size{120, 40} : platform::Size{60, 20};
    platform::Point badgeCentre = m_badge->frame().center();
    // The label is centred on the badge's centre and truncated to whole points. For example, on a
    // phone a badge 80×40 at (-40, 0) has its centre at (0, 20), so the 60×20 label lands at (-30,
    // 10).
    m_priceLabel = std::make_shared<platform::Label>(platform::Rect(std::trunc(badgeCentre.x - labelSize.width / 2),
        std::trunc(badgeCentre.y - labelSize.height / 2), labelSize.width, labelSize.height));
    m_priceLabel->setFont(platform::Font::boldSystemFont(tablet ? 36 : 17));
    m_priceLabel->setBackgroundColor(platform::Color::clear());
    m_priceLabel->setTextAlignment(platform::TextAlignment::Center);
    // Prices differ in length by currency and locale; a long one shrinks rather than being cut.
    m_priceLabel->setAdjustsFontSizeToFitWidth(true);
    m_priceLabel->setMinimumFontSize(tablet ? 18 : 9);
    m_priceLabel->setText(price);
    addSubview(m_priceLabel);

    // Called last so that a subclass override finds the picture, badge and price label already in
    // place.
    presentItems(items);
}

void PurchaseButton::presentItems(const Items&) { }

/*
 * Keeps one lazily made image view on the button and redraws it from the shared number glyphs each
 * time the amount changes.
 */
#include "Classes/Store/ButtonWithAmount.h"

#include "Classes/Store/BubblePickerNumbers.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

#include <cmath>

ButtonWithAmount::ButtonWithAmount()
    : platform::Button(platform::ButtonType::Custom)
{
}

void ButtonWithAmount::setAmount(int32_t amount)
{
    // An unlimited count blanks the image but keeps the view, and creates no view when none exists
    // yet.
    if (amount > kLargestShownAmount) {
        if (m_imgAmount)
            m_imgAmount->setImage(nullptr);
        return;
    }
    if (!m_imgAmount) {
        m_imgAmount = std::make_shared<platform::ImageView>();
        addSubview(m_imgAmount);
        bringSubviewToFront(m_imgAmount.get());
    }
    std::shared_ptr<platform::Image> image = m_buttonNumbers ? m_buttonNumbers->getImageForNumberWithX(amount)
                                                             : nullptr;
    m_imgAmount->setImage(image);
    // Re-centred on every change: a longer number is wider.
    platform::Size size = platform::Image::sizeOf(image);
    // A 60-point button with a 38-point image puts the image at x 11; the negative y lifts it
    // above the top edge.
    double x = std::trunc(frame().width() * 0.5 - size.width * 0.5);
    double y = platform::Screen::main().isTablet() ? -40 : -15;
    m_imgAmount->setFrame(platform::Rect(x, y, size.width, size.height));
}

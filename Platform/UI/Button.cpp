#include "Platform/UI/Button.h"

#include "Platform/UI/Canvas.h"
#include "Platform/UI/TextDrawing.h"

#include <algorithm>

namespace platform {

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

Button::Button(ButtonType type)
    : m_type(type)
{
    setContentMode(ContentMode::Center);
    if (type == ButtonType::RoundedRect) {
        setBackgroundColor(Color::white());
        layer().setCornerRadius(8);
        layer().setBorderWidth(1);
        layer().setBorderColor(Color::gray(0.6f));
        m_titleColors[ControlStateNormal] = Color::rgba8(50, 79, 133);
    } else {
        m_titleColors[ControlStateNormal] = Color::white();
    }
}

template <typename T> T Button::lookup(const std::map<unsigned, T>& table, unsigned state, const T& fallback)
{
    auto it = table.find(state);
    if (it != table.end())
        return it->second;
    // Highlighted or disabled while selected: try the single bits, then normal.
    for (unsigned bit : {ControlStateHighlighted, ControlStateDisabled, ControlStateSelected}) {
        if ((state & bit) && (it = table.find(bit)) != table.end())
            return it->second;
    }
    it = table.find(ControlStateNormal);
    return it != table.end() ? it->second : fallback;
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state)
{
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const
{
    return lookup(m_images, state, std::shared_ptr<Image>());
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state)
{
    if (image)
        m_backgrounds[state] = std::move(image);
    else
        m_backgrounds.erase(state);
    setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const
{
    return lookup(m_backgrounds, state, std::shared_ptr<Image>());
}

void Button::setTitle(const std::string& title, unsigned state)
{
    m_titles[state] = title;
    setNeedsDisplay();
}

std::string Button::titleForState(unsigned state) const { return lookup(m_titles, state, std::string()); }

void Button::setTitleColor(Color color, unsigned state)
{
    m_titleColors[state] = color;
    setNeedsDisplay();
}

Color Button::titleColorForState(unsigned state) const { return lookup(m_titleColors, state, Color::white()); }

void Button::setTitleFont(const Font& font)
{
    m_font = font;
    setNeedsDisplay();
}

void Button::setImageCornerRadius(double radius)
{
    m_imageCornerRadius = radius;
    setNeedsDisplay();
}

Rect Button::drawingBounds() const
{
    // A centred image is shrunk to fit; under the other modes a filled image can reach past the bounds.
    Rect own = bounds();
    auto image = imageForState(state());
    if (!image || contentMode() == ContentMode::Center)
        return own;
    return own.unionWith(contentRect(own, image->size()));
}

void Button::drawContent(Canvas& canvas, const DrawContext& context) const
{
    unsigned s = state();
    if (auto background = backgroundImageForState(s))
        canvas.drawImage(*background, context.rect, context.alpha);
    if (auto image = imageForState(s)) {
        Size size = image->size();
        Size px{size.width * context.scaleX, size.height * context.scaleY};
        Rect dest;
        if (contentMode() == ContentMode::Center
            && (px.width > context.rect.width() || px.height > context.rect.height())) {
            double f = std::min(context.rect.width() / px.width, context.rect.height() / px.height);
            px = {px.width * f, px.height * f};
        }
        dest = contentRect(context.rect, px);
        double radius = m_imageCornerRadius * std::min(context.scaleX, context.scaleY);
        if (radius > 0) {
            Canvas::RoundedClip clip = canvas.beginRoundedClip(dest, radius);
            canvas.drawImage(*image, dest, context.alpha);
            canvas.endRoundedClip(clip);
        } else {
            canvas.drawImage(*image, dest, context.alpha);
        }
    }
    std::string title = titleForState(s);
    if (!title.empty())
        TextDrawing::drawLine(canvas, context, title, m_font, titleColorForState(s), TextAlignment::Center);
}

} // namespace platform

#include "Platform/UI/Layer.h"

#include "Platform/UI/View.h"

namespace platform {

void Layer::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    m_view.setNeedsDisplay();
}

void Layer::setBorderWidth(double width)
{
    m_borderWidth = width;
    m_view.setNeedsDisplay();
}

void Layer::setBorderColor(Color color)
{
    m_borderColor = color;
    m_view.setNeedsDisplay();
}

bool Layer::masksToBounds() const { return m_view.clipsToBounds(); }

void Layer::setMasksToBounds(bool masks) { m_view.setClipsToBounds(masks); }

} // namespace platform

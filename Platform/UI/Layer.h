#pragma once

#include "Platform/UI/Color.h"

namespace platform {

class View;

// The drawing properties of a view's layer: rounded corners and a border drawn above its content.
class Layer {
public:
    explicit Layer(View& view)
        : m_view(view)
    {
    }

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    Color borderColor() const { return m_borderColor; }
    void setBorderColor(Color color);
    // The same flag as the view's clipsToBounds.
    bool masksToBounds() const;
    void setMasksToBounds(bool masks);

private:
    View& m_view;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    Color m_borderColor = Color::black();
};

} // namespace platform

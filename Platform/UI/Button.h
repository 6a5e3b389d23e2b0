#pragma once

#include "Platform/UI/Control.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

#include <map>
#include <string>

namespace platform {

enum class ButtonType { Custom = 0, RoundedRect = 1 };

// A push button: per state an image, a background image (scaled to fill), a title and its colour; a
// state without its own falls back to the normal state. The image follows the content mode (centred
// by default, shrunk to fit when larger than the button).
class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);
    explicit Button(ButtonType type = ButtonType::Custom);

    ButtonType buttonType() const { return m_type; }

    void setImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;
    void setTitle(const std::string& title, unsigned state = ControlStateNormal);
    std::string titleForState(unsigned state) const;
    void setTitleColor(Color color, unsigned state = ControlStateNormal);
    Color titleColorForState(unsigned state) const;
    Font titleFont() const { return m_font; }
    void setTitleFont(const Font& font);
    // Rounds the corners of the image (not of the button), in points; 0 draws it square.
    double imageCornerRadius() const { return m_imageCornerRadius; }
    void setImageCornerRadius(double radius);

    // What shows now, for the current state.
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }
    std::string currentTitle() const { return titleForState(state()); }

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override;
    Rect drawingBounds() const override;

private:
    template <typename T> static T lookup(const std::map<unsigned, T>& table, unsigned state, const T& fallback);

    ButtonType m_type;
    std::map<unsigned, std::shared_ptr<Image>> m_images;
    std::map<unsigned, std::shared_ptr<Image>> m_backgrounds;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    Font m_font = Font::boldSystemFont(15);
    double m_imageCornerRadius = 0;
};

} // namespace platform

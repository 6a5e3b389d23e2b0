#pragma once

#include "Platform/UI/Geometry.h"

#include <string>

namespace platform {

// The kind of device the app runs on: 1 is the tablet.
enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

// The device's screen: its size in points, its scale (pixels per point) and the interface idiom.
// One per process, chosen by --device before anything draws.
class Screen {
public:
    // The screen in use (the --device of the current options until configured otherwise).
    static const Screen& main();
    // "tablet" (768x1024 at scale 1), "phone" (320x480 at 1) or "phone-retina" (320x480 at 2).
    // Answers false and keeps the current screen for any other name.
    static bool configure(const std::string& device);

    Size size() const { return m_size; }
    Rect bounds() const { return Rect({0, 0}, m_size); }
    double scale() const { return m_scale; }
    UserInterfaceIdiom idiom() const { return m_idiom; }
    bool isTablet() const { return m_idiom == UserInterfaceIdiom::Pad; }
    int pixelWidth() const { return static_cast<int>(m_size.width * m_scale); }
    int pixelHeight() const { return static_cast<int>(m_size.height * m_scale); }

private:
    Size m_size{768, 1024};
    double m_scale = 1;
    UserInterfaceIdiom m_idiom = UserInterfaceIdiom::Pad;
};

} // namespace platform

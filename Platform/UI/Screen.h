#pragma once

#include "Platform/Foundation/DeviceKind.h"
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
    // The screen of the device kind of that name (kDeviceKinds). Answers false and keeps the current screen for any
    // other name.
    static bool configure(const std::string& device);

    // The device kind whose screen this is.
    const DeviceKind& kind() const { return *m_kind; }
    Size size() const { return {m_kind->width, m_kind->height}; }
    Rect bounds() const { return Rect({0, 0}, size()); }
    double scale() const { return m_kind->scale; }
    UserInterfaceIdiom idiom() const { return m_kind->tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone; }
    bool isTablet() const { return m_kind->tablet; }
    int pixelWidth() const { return static_cast<int>(m_kind->width * m_kind->scale); }
    int pixelHeight() const { return static_cast<int>(m_kind->height * m_kind->scale); }

private:
    const DeviceKind* m_kind = deviceKind("tablet");
};

} // namespace platform

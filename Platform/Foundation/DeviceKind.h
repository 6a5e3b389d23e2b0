#pragma once

#include <string>
#include <string_view>

namespace platform {

// A device the app can run as (--device): its screen, and the bundle's folder of the animation frames drawn for it.
// kDeviceKinds is the one list of them: the option's words and help, the screen, the frames the app reads and the
// art generator draws, the install's components and the gallery's devices all follow from it. app/CMakeLists.txt
// reads its rows as written below, one a line, the name the first text and the frames' folder the last.
struct DeviceKind {
    std::string_view name; // as --device names it
    double width, height; // the screen, in points
    double scale; // pixels per point
    bool tablet; // the tablet's interface idiom; otherwise a phone's
    std::string_view frames; // the bundle's folder of its frames
};

inline constexpr DeviceKind kDeviceKinds[] = {
    {"tablet", 768, 1024, 1, true, "AnimationsTavIpad"},
    {"phone", 320, 480, 1, false, "AnimationsTavLow"},
    {"phone-retina", 320, 480, 2, false, "AnimationsTav"},
};

// The device kind of that name; nullptr when there is none.
constexpr const DeviceKind* deviceKind(std::string_view name)
{
    for (const DeviceKind& kind : kDeviceKinds)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

// Every device kind's name, in the table's order, `separator` between two: "tablet|phone|phone-retina".
inline std::string deviceKindNames(std::string_view separator)
{
    std::string names;
    for (const DeviceKind& kind : kDeviceKinds)
        names.append(names.empty() ? "" : separator).append(kind.name);
    return names;
}

// The install component that holds a device's frames, "frames-<name>": a packager may leave out the devices a
// package does not serve.
inline std::string framesComponent(const DeviceKind& kind) { return "frames-" + std::string(kind.name); }

namespace detail {
// Whether no two devices share a name or a frames folder.
constexpr bool deviceKindsDistinct()
{
    for (const DeviceKind& a : kDeviceKinds)
        for (const DeviceKind& b : kDeviceKinds)
            if (&a != &b && (a.name == b.name || a.frames == b.frames))
                return false;
    return true;
}
} // namespace detail
static_assert(detail::deviceKindsDistinct(), "each device kind has a name and a frames folder of its own");

} // namespace platform

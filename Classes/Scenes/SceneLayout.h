#pragma once

#include "Platform/UI/Geometry.h"

#include <map>
#include <optional>
#include <string>

// Where the character scene's touch zones and buttons lie on this device kind: the bundle's
// "Layout/layout-tablet.json" or "Layout/layout-phone.json", drawn with the art so that zones and
// pictures agree. Rectangles are in points of the scene's view.
class SceneLayout {
public:
    struct ButtonSpec {
        platform::Rect frame;
        std::string image;
    };

    // The layout of the running device kind; an empty one (with a log line) when the file is missing
    // or malformed.
    static const SceneLayout& current();
    // Reads a layout file; none when it cannot be read.
    static std::optional<SceneLayout> fromFile(const std::string& path);

    // An absent zone is an empty rectangle, which holds no point.
    platform::Rect zone(const std::string& name) const;
    bool hasZone(const std::string& name) const { return m_zones.count(name) != 0; }
    std::optional<ButtonSpec> button(const std::string& name) const;

private:
    std::map<std::string, platform::Rect> m_zones;
    std::map<std::string, ButtonSpec> m_buttons;
};

#pragma once

#include "Platform/UI/Geometry.h"

#include <map>
#include <optional>
#include <string>

// Where the scene's fixed controls and touch zones lie on the screen of one device kind: the layout
// the art generator writes beside the frames ("Layout/layout-tablet.json", "Layout/layout-phone.json"),
// so that the zones match the drawn character. Rectangles are in points of the scene's view.
class SceneLayout {
public:
    struct Button {
        platform::Rect frame;
        std::string image; // the normal-state image
    };

    // The layout of the screen in use, from the bundle. Missing or malformed: logged, and empty.
    static SceneLayout load();
    // The layout in a file. Missing or malformed: logged, and empty; a malformed entry is left out.
    static SceneLayout fromFile(const std::string& path);

    bool isEmpty() const { return m_zones.empty() && m_buttons.empty(); }
    // "head", "stomach", "leftArm", ...
    std::optional<platform::Rect> zone(const std::string& name) const;
    // "telephone", "drink", "eat", "burp", "lab".
    std::optional<Button> button(const std::string& name) const;

private:
    std::map<std::string, platform::Rect> m_zones;
    std::map<std::string, Button> m_buttons;
};

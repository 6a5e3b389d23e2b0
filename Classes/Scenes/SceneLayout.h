#pragma once

#include "Platform/UI/Geometry.h"

#include <map>
#include <optional>
#include <string>

// Where the scene's fixed controls and touch zones lie on the screen of one device kind: the layout
// the art generator writes beside the frames ("Layout/layout-tablet.json", "Layout/layout-phone.json"),
// so that the zones match the drawn character. Rectangles are in points of the scene's view. The other
// screens' layouts ("Layout/<screen>.json") have the same form; an element inside a view is keyed
// "view/element" and framed in that view's coordinates.
class SceneLayout {
public:
    struct Element {
        platform::Rect frame;
        std::string image; // a button's normal-state image, or an image view's image
        std::string title; // a button's title
    };
    using Button = Element;

    // The name of the layout of the screen in use: "layout-tablet" or "layout-phone".
    static std::string mainName();
    // The layout of the screen in use, from the bundle. Missing or malformed: logged, and empty.
    static SceneLayout load();
    // The bundle's layout of the named screen ("Layout/<name>.json"). Missing or malformed: logged, and empty.
    static SceneLayout named(const std::string& name);
    // The layout in a file. Missing or malformed: logged, and empty; a malformed entry is left out.
    static SceneLayout fromFile(const std::string& path);

    bool isEmpty() const { return m_zones.empty() && m_buttons.empty() && m_images.empty(); }
    // "head", "stomach", "leftArm", ...
    std::optional<platform::Rect> zone(const std::string& name) const;
    // "telephone", "drink", "eat", "burp", "lab".
    std::optional<Button> button(const std::string& name) const;
    // An image view with its image.
    std::optional<Element> image(const std::string& name) const;
    // The size of the screen the layout is made for, when it says.
    std::optional<platform::Size> screenSize() const { return m_screenSize; }

private:
    std::map<std::string, platform::Rect> m_zones;
    std::map<std::string, Button> m_buttons;
    std::map<std::string, Element> m_images;
    std::optional<platform::Size> m_screenSize;
};

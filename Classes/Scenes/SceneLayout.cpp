#include "Classes/Scenes/SceneLayout.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Screen.h"

namespace {

std::optional<platform::Rect> rectFrom(const platform::Value& value)
{
    if (!value.isArray() || value.asArray().size() != 4)
        return std::nullopt;
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
        const platform::Value& number = value[i];
        if (!number.isNumber())
            return std::nullopt;
        v[i] = number.asReal();
    }
    if (v[2] < 0 || v[3] < 0)
        return std::nullopt;
    return platform::Rect(v[0], v[1], v[2], v[3]);
}

} // namespace

SceneLayout SceneLayout::load()
{
    std::string name = platform::Screen::main().isTablet() ? "layout-tablet" : "layout-phone";
    std::optional<std::string> path = platform::Bundle::main().pathForResource(name, "json", "Layout");
    if (!path) {
        platform::log("SceneLayout: the bundle has no Layout/%s.json; the scene's zones are empty\n", name.c_str());
        return {};
    }
    return fromFile(*path);
}

SceneLayout SceneLayout::fromFile(const std::string& path)
{
    SceneLayout layout;
    std::optional<platform::Value> root = platform::Json::read(path);
    if (!root || !root->isDictionary()) {
        platform::log("SceneLayout: %s is not a layout; the scene's zones are empty\n", path.c_str());
        return layout;
    }
    if (const platform::Value* zones = root->find("zones"); zones && zones->isDictionary()) {
        for (const auto& [name, value] : zones->asDictionary()) {
            if (std::optional<platform::Rect> rect = rectFrom(value))
                layout.m_zones[name] = *rect;
            else
                platform::log("SceneLayout: zone \"%s\" in %s is not a rectangle; left out\n", name.c_str(), path.c_str());
        }
    }
    if (const platform::Value* buttons = root->find("buttons"); buttons && buttons->isDictionary()) {
        for (const auto& [name, value] : buttons->asDictionary()) {
            const platform::Value* frame = value.isDictionary() ? value.find("frame") : nullptr;
            std::optional<platform::Rect> rect = frame ? rectFrom(*frame) : std::nullopt;
            if (!rect) {
                platform::log("SceneLayout: button \"%s\" in %s has no frame; left out\n", name.c_str(), path.c_str());
                continue;
            }
            const platform::Value* image = value.find("image");
            layout.m_buttons[name] = Button { *rect, image && image->isString() ? image->asString() : std::string() };
        }
    }
    return layout;
}

std::optional<platform::Rect> SceneLayout::zone(const std::string& name) const
{
    auto it = m_zones.find(name);
    if (it == m_zones.end())
        return std::nullopt;
    return it->second;
}

std::optional<SceneLayout::Button> SceneLayout::button(const std::string& name) const
{
    auto it = m_buttons.find(name);
    if (it == m_buttons.end())
        return std::nullopt;
    return it->second;
}

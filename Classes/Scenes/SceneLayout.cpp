#include "Classes/Scenes/SceneLayout.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Screen.h"

#include <mutex>

namespace {

// [x, y, width, height] with a non-negative size.
std::optional<platform::Rect> rectFrom(const platform::Value& value)
{
    if (!value.isArray() || value.size() != 4)
        return std::nullopt;
    for (size_t i = 0; i < 4; ++i)
        if (!value[i].isNumber())
            return std::nullopt;
    platform::Rect rect(value[0].asReal(), value[1].asReal(), value[2].asReal(), value[3].asReal());
    if (rect.width() < 0 || rect.height() < 0)
        return std::nullopt;
    return rect;
}

} // namespace

const SceneLayout& SceneLayout::current()
{
    // One per device kind and bundle: tests switch both.
    static std::mutex lock;
    static std::map<std::string, SceneLayout> layouts;
    bool tablet = platform::Screen::main().isTablet();
    std::string name = tablet ? "layout-tablet" : "layout-phone";
    std::string key = platform::Paths::resources() + "|" + name;
    std::lock_guard guard(lock);
    auto found = layouts.find(key);
    if (found != layouts.end())
        return found->second;
    std::optional<SceneLayout> layout;
    if (auto path = platform::Bundle::main().pathForResource(name, "json", "Layout"))
        layout = fromFile(*path);
    if (!layout)
        platform::log("SceneLayout: no readable %s.json in the bundle; the scene has no touch zones", name.c_str());
    return layouts.emplace(key, layout.value_or(SceneLayout())).first->second;
}

std::optional<SceneLayout> SceneLayout::fromFile(const std::string& path)
{
    std::optional<platform::Value> json = platform::Json::read(path);
    if (!json || !json->isDictionary()) {
        platform::log("SceneLayout: %s is not a layout", path.c_str());
        return std::nullopt;
    }
    SceneLayout layout;
    if (const platform::Value* zones = json->find("zones"); zones && zones->isDictionary()) {
        for (const auto& [name, value] : zones->asDictionary()) {
            if (auto rect = rectFrom(value))
                layout.m_zones[name] = *rect;
            else
                platform::log("SceneLayout: zone \"%s\" of %s is malformed", name.c_str(), path.c_str());
        }
    }
    if (const platform::Value* buttons = json->find("buttons"); buttons && buttons->isDictionary()) {
        for (const auto& [name, value] : buttons->asDictionary()) {
            const platform::Value* frame = value.isDictionary() ? value.find("frame") : nullptr;
            std::optional<platform::Rect> rect = frame ? rectFrom(*frame) : std::nullopt;
            if (!rect) {
                platform::log("SceneLayout: button \"%s\" of %s is malformed", name.c_str(), path.c_str());
                continue;
            }
            const platform::Value* image = value.find("image");
            layout.m_buttons[name] = ButtonSpec { *rect, image && image->isString() ? image->asString() : "" };
        }
    }
    return layout;
}

platform::Rect SceneLayout::zone(const std::string& name) const
{
    auto found = m_zones.find(name);
    return found == m_zones.end() ? platform::Rect() : found->second;
}

std::optional<SceneLayout::ButtonSpec> SceneLayout::button(const std::string& name) const
{
    auto found = m_buttons.find(name);
    if (found == m_buttons.end())
        return std::nullopt;
    return found->second;
}

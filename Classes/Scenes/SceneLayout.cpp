/*
 * Builds a SceneLayout from a JSON file in the bundle: load picks the tablet or phone name, named
 * finds Layout/<name>.json, and fromFile parses it. The top-level "zones" dictionary maps names to
 * rectangles, "buttons" and "images" map names to dictionaries holding a frame and optional image
 * and title strings, and "screen" gives a two-number size. Anything missing or malformed is
 * dropped, and most of it is logged, so a bad file yields a partial or empty layout rather than an
 * error. The lookups then return nullopt for any name the file did not supply.
 */
#include "Classes/Scenes/SceneLayout.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Screen.h"

namespace {

// A rectangle is an array of exactly four numbers: x, y, width and height. [10, 20, 30, -1] is
// rejected for its negative height, and so is any array holding a non-number.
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

std::string stringOf(const platform::Value& entry, const char* key)
{
    // A missing key or a non-string value gives an empty string.
    const platform::Value* value = entry.find(key);
    return value && value->isString() ? value->asString() : std::string();
}

// The section's entries that have a frame; the others are logged and left out.
void readElements(const platform::Value& root, const char* section, const std::string& path,
    std::map<std::string, SceneLayout::Element>& into)
{
    const platform::Value* entries = root.find(section);
    // A missing or non-dictionary section adds nothing and is not logged.
    if (!entries || !entries->isDictionary())
        return;
    for (const auto& [name, value] : entries->asDictionary()) {
        const platform::Value* frame = value.isDictionary() ? value.find("frame") : nullptr;
        std::optional<platform::Rect> rect = frame ? rectFrom(*frame) : std::nullopt;
        if (!rect) {
            platform::log("SceneLayout: %s \"%s\" in %s has no frame; left out\n", section, name.c_str(), path.c_str());
            continue;
        }
        // Entries are written by name, so an entry already in the map under that name is replaced.
        into[name] = SceneLayout::Element{*rect, stringOf(value, "image"), stringOf(value, "title")};
    }
}

} // namespace

std::string SceneLayout::mainName() { return platform::Screen::main().isTablet() ? "layout-tablet" : "layout-phone"; }

SceneLayout SceneLayout::load() { return named(mainName()); }

SceneLayout SceneLayout::named(const std::string& name)
{
    // The layout is looked up in the bundle's Layout directory with a .json extension.
    std::optional<std::string> path = platform::Bundle::main().pathForResource(name, "json", "Layout");
    if (!path) {
        platform::log("SceneLayout: the bundle has no Layout/%s.json; the layout is empty\n", name.c_str());
        return {};
    }
    return fromFile(*path);
}

SceneLayout SceneLayout::fromFile(const std::string& path)
{
    SceneLayout layout;
    std::optional<platform::Value> root = platform::Json::read(path);
    if (!root || !root->isDictionary()) {
        platform::log("SceneLayout: %s is not a layout; the layout is empty\n", path.c_str());
        return layout;
    }
    // A "zones" value that is not a dictionary is skipped without a log; a bad zone is logged on
    // its own.
    if (const platform::Value* zones = root->find("zones"); zones && zones->isDictionary()) {
        for (const auto& [name, value] : zones->asDictionary()) {
            if (std::optional<platform::Rect> rect = rectFrom(value))
                layout.m_zones[name] = *rect;
            else
                platform::log("SceneLayout: zone \"%s\" in %s is not a rectangle; left out\n", name.c_str(),
                    path.c_str());
        }
    }
    readElements(*root, "buttons", path, layout.m_buttons);
    readElements(*root, "images", path, layout.m_images);
    // A "screen" entry of the wrong form leaves the size unset without a log.
    if (const platform::Value* screen = root->find("screen")) {
        const platform::Value& size = *screen;
        if (size.isArray() && size.asArray().size() == 2 && size[0].isNumber() && size[1].isNumber())
            layout.m_screenSize = platform::Size{size[0].asReal(), size[1].asReal()};
    }
    return layout;
}

std::optional<platform::Rect> SceneLayout::zone(const std::string& name) const
{
    // Each lookup returns its value by copy, so the caller keeps it after the layout is gone.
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

std::optional<SceneLayout::Element> SceneLayout::image(const std::string& name) const
{
    auto it = m_images.find(name);
    if (it == m_images.end())
        return std::nullopt;
    return it->second;
}

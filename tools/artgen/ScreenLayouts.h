#pragma once
// Layouts of the screens whose layout is ours to choose (in place of their nibs), one file per device kind,
// in the form of the character scene's layouts:
//
//   { "device": "phone" | "tablet", "screen": [width, height],
//     "zones":   { "<element>": [x, y, width, height], ... },          views, labels, fields, progress bars
//     "buttons": { "<button>": { "frame": [...], "image": "<normal-state image>", "title": "<text>" }, ... },
//     "images":  { "<image view>": { "frame": [...], "image": "<bundle image>" }, ... } }
//
// Keys are the screens' outlet names. "<view>/<element>" is an element inside a view, framed in that view's
// own coordinates; every other frame is in the screen's view. "image" and "title" are left out where a
// button has none. The files are named after the nib each screen loads ("Layout/<nib>.json").
#include "Stage.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace screens {

// Sizes of the images these layouts name.
// The pill behind text buttons comes in two widths: narrow for a short word ("Close", "Install"), wide for
// the longer titles, which keep clear of its round ends.
// On phones the two side by side span the share forms' fields (280 points) with a gap between them.
constexpr Rect kFormButtonPhone{0, 0, 90, 44}, kFormButtonTablet{0, 0, 160, 56};
constexpr Rect kWideButtonPhone{0, 0, 190, 44}, kWideButtonTablet{0, 0, 260, 56};
constexpr double kRefreshPhone = 32, kRefreshTablet = 48;
constexpr Rect kNewsPanelPhone{10, 10, 300, 460}, kNewsPanelTablet{0, 0, 540, 620};
constexpr Rect kOfferPanelTablet{20, 20, 728, 984};
// The offer screen's "Download and get:" panel: on a phone it stands inside the dialog panel's inner line.
constexpr Rect kOfferGoodsPhone{0, 0, 276, 150}, kOfferGoodsTablet{0, 0, 600, 300};
// The light card behind the reward of an offer-wall offer (its item and the "+N" left of it), under the
// explanation line: the amounts' dark ink needs a light ground, and the dialog panel is dark.
constexpr Rect kOfferRewardCardPhone{128, 244, 120, 86}, kOfferRewardCardTablet{310, 508, 240, 172};

struct Element {
    std::string key;
    Rect frame;
    std::string image; // buttons and image views
    std::string title; // buttons with text
};

struct ScreenLayout {
    std::string nib; // written as "Layout/<nib>.json"
    std::string device; // "phone" or "tablet"
    double width, height; // the screen's view
    std::vector<Element> zones, buttons, images;
};

std::vector<ScreenLayout> screenLayouts();

} // namespace screens

// Writes the character scene's layouts and every screen's layout into "Layout/", and lists them.
bool writeLayouts(const std::filesystem::path& out, nlohmann::json& manifest);

#pragma once

// A tablet scene with every kind of drawing the app does: an opaque full-screen frame over an opaque room,
// image buttons with soft alpha edges drawn at their size and scaled both ways, a translucent panel, a
// rounded button with a border and a title, a label, a spinner and a box-filtered thumbnail. The pictures
// are made from formulas, so the scene is the same wherever it is built. The frame can show the character
// with the eyes open or closed: only an eye-sized patch differs between the two.
// fixtures/reference-scene.png is this scene with the eyes closed, drawn once by the per-pixel compositor
// the window used before pixman: the picture later compositing must keep. Only the spinner's square was drawn
// again since, when the spinner's dots got their dark edges.

#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace reference_scene {

constexpr int kWidth = 768;
constexpr int kHeight = 1024;
// The patch of the frame that differs between open and closed eyes (pixels).
constexpr int kEyesX = 300, kEyesY = 210, kEyesW = 150, kEyesH = 50;

inline uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// An opaque picture of `w` x `h`: gradients under an 8-pixel checker, so scaling and copying both show.
inline std::shared_ptr<platform::Image> room(int w, int h, int seed)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            int check = ((x / 8 + y / 8 + seed) % 2) * 40;
            p[0] = clampByte(x * 255 / std::max(1, w - 1) - check / 2 + seed * 17);
            p[1] = clampByte(y * 255 / std::max(1, h - 1) + check / 3);
            p[2] = clampByte(90 + check + seed * 30);
            p[3] = 255;
        }
    return std::make_shared<platform::Image>(w, h, std::move(px));
}

// The full-screen frame: the room's pattern with a head, and eyes open or shut.
inline std::shared_ptr<platform::Image> frame(bool eyesClosed)
{
    auto base = room(kWidth, kHeight, 1);
    std::vector<uint8_t> px = base->pixels();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * kWidth + x) * 4];
            int dx = x - 375, dy = y - 300;
            if (dx * dx + dy * dy < 160 * 160) { // the head
                p[0] = 200;
                p[1] = clampByte(140 + dy / 8);
                p[2] = 90;
            }
            bool inEyes = x >= kEyesX + 4 && x < kEyesX + kEyesW - 4 && y >= kEyesY + 4 && y < kEyesY + kEyesH - 4;
            if (!inEyes)
                continue;
            for (int cx : {kEyesX + 40, kEyesX + kEyesW - 40}) {
                int ex = x - cx, ey = y - (kEyesY + kEyesH / 2);
                if (ex * ex * 4 + ey * ey * 9 >= 30 * 30 * 4)
                    continue;
                if (eyesClosed) {
                    p[0] = 170;
                    p[1] = 110;
                    p[2] = 60;
                } else {
                    bool pupil = ex * ex + ey * ey < 10 * 10;
                    p[0] = p[1] = p[2] = pupil ? 20 : 250;
                }
            }
        }
    return std::make_shared<platform::Image>(kWidth, kHeight, std::move(px));
}

// A round badge with a soft edge and a translucent ring: every alpha from 0 to 255.
inline std::shared_ptr<platform::Image> badge(int side, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> px(static_cast<size_t>(side) * side * 4);
    double c = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * side + x) * 4];
            double d = std::hypot(x - c, y - c) / (side / 2.0);
            int alpha = d < 0.6 ? 255 : d < 0.75 ? 140 : static_cast<int>(std::lround((1.0 - d) * 4 * 140));
            p[0] = clampByte(r - static_cast<int>(d * 80));
            p[1] = clampByte(g + static_cast<int>((x - c) * 60 / side));
            p[2] = clampByte(b + static_cast<int>((y - c) * 60 / side));
            p[3] = clampByte(alpha);
        }
    return std::make_shared<platform::Image>(side, side, std::move(px));
}

struct Scene {
    std::shared_ptr<platform::ImageView> frameView;
};

// Adds the scene to `root` (a tablet window) showing the frame with the eyes as given.
inline Scene build(platform::View& root, bool eyesClosed)
{
    using namespace platform;
    Scene scene;
    auto background = std::make_shared<ImageView>(Rect(0, 0, kWidth, kHeight));
    background->setImage(room(kWidth, kHeight, 0));
    root.addSubview(background);

    // The frame leaves a strip of the room showing at the bottom.
    scene.frameView = std::make_shared<ImageView>(Rect(0, 0, kWidth, 960));
    scene.frameView->setImage(frame(eyesClosed));
    scene.frameView->setContentMode(ContentMode::Center);
    scene.frameView->setClipsToBounds(true);
    root.addSubview(scene.frameView);

    // Image buttons: one at its own size, one shrunk, one enlarged, one see-through.
    auto record = Button::buttonWithType(ButtonType::Custom);
    record->setFrame(Rect(0, 100, 120, 120));
    record->setContentMode(ContentMode::ScaleToFill);
    record->setImage(badge(120, 220, 40, 40));
    root.addSubview(record);
    auto grid = Button::buttonWithType(ButtonType::Custom);
    grid->setFrame(Rect(640, 20, 100, 100));
    grid->setBackgroundImage(badge(128, 60, 160, 220));
    root.addSubview(grid);
    auto info = Button::buttonWithType(ButtonType::Custom);
    info->setFrame(Rect(140, 135, 77, 77));
    info->setBackgroundImage(badge(50, 240, 240, 90));
    root.addSubview(info);
    auto ghost = std::make_shared<ImageView>(Rect(560.5, 700.25, 150, 150));
    ghost->setImage(badge(64, 250, 120, 200));
    ghost->setAlpha(0.6f);
    root.addSubview(ghost);

    // A translucent panel with a rounded, bordered button and a label inside.
    auto panel = std::make_shared<View>(Rect(40, 760, 420, 180));
    panel->setBackgroundColor(Color::rgba8(10, 20, 60, 160));
    panel->layer().setCornerRadius(14);
    root.addSubview(panel);
    auto play = Button::buttonWithType(ButtonType::RoundedRect);
    play->setFrame(Rect(20, 20, 160, 44));
    play->setTitle("Play");
    panel->addSubview(play);
    auto label = std::make_shared<Label>(Rect(20, 90, 380, 60));
    label->setText("Tap the dog, then talk to it");
    label->setFont(Font::boldSystemFont(20));
    label->setTextColor(Color::rgba8(250, 240, 200));
    label->setTextAlignment(TextAlignment::Center);
    panel->addSubview(label);

    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    spinner->setCenter({620, 600});
    spinner->setHidden(false);
    root.addSubview(spinner);

    // A thumbnail shrunk with the box filter, shown at its own size.
    auto thumb = std::make_shared<ImageView>(Rect(500, 980, 96, 40));
    thumb->setImage(room(kWidth, 320, 2)->resized(96, 40, InterpolationQuality::High));
    root.addSubview(thumb);
    return scene;
}

} // namespace reference_scene

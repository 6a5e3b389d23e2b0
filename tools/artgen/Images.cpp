#include "Images.h"

#include "Draw.h"
#include "ImageKit.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <functional>

namespace fs = std::filesystem;

namespace {

using draw::kPi;
using draw::rgb;
using draw::roundRect;
using Draw = DrawFn; // draws in a 100 x 100 box (or the image's own units)

void handset(cairo_t* cr, double angle)
{
    cairo_save(cr);
    cairo_translate(cr, 50, 52);
    cairo_rotate(cr, angle);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, -18, -8);
    cairo_curve_to(cr, -8, -16, 8, -16, 18, -8);
    rgb(cr, 0xffffff);
    cairo_set_line_width(cr, 9);
    cairo_stroke(cr);
    for (double s : {-1.0, 1.0}) {
        roundRect(cr, s * 21 - 8, -10, 16, 20, 6);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

Draw recButton(int state)
{
    // 0 and 2: the two blink states while recording; 1: idle; 3: replaying (tap to stop). While recording the
    // button is lit: a red rim and a bright dot in both blink states, which differ only by the dot's glow.
    return [state](cairo_t* cr) {
        bool recording = state == 0 || state == 2;
        roundRect(cr, 6, 6, 88, 88, 20);
        rgb(cr, 0x2b2b30, 0.85);
        cairo_fill_preserve(cr);
        rgb(cr, recording ? 0xff3a30 : 0xffffff, 0.9);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        if (state == 3) {
            roundRect(cr, 32, 32, 36, 36, 5);
            rgb(cr, 0xffffff);
            cairo_fill(cr);
            return;
        }
        unsigned dot = recording ? 0xff2a2a : 0xe03a3a;
        if (state == 0) {
            cairo_pattern_t* g = cairo_pattern_create_radial(50, 46, 10, 50, 46, 40);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.3, 0.3, 0.7);
            cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.3, 0.3, 0);
            cairo_set_source(cr, g);
            cairo_arc(cr, 50, 46, 40, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
        cairo_arc(cr, 50, 44, recording ? 22 : 20, 0, 2 * kPi);
        rgb(cr, dot);
        cairo_fill_preserve(cr);
        rgb(cr, 0xffffff, 0.95);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        centredText(cr, "REC", 50, 85, 15, 0xffffff);
    };
}

Draw phoneButton(bool red)
{
    return [red](cairo_t* cr) {
        if (red)
            buttonFace(cr, 0xf0504a, 0xb02420);
        else
            buttonFace(cr, 0x6fd36a, 0x2f9a3a);
        handset(cr, red ? 0 : kPi * 0.75); // green: call, red: hang up
    };
}

Draw infoButton()
{
    return [](cairo_t* cr) {
        buttonFace(cr, 0x6aa8f0, 0x2f63b8);
        cairo_arc(cr, 50, 29, 6.5, 0, 2 * kPi);
        rgb(cr, 0xffffff);
        cairo_fill(cr);
        roundRect(cr, 43.5, 41, 13, 34, 4);
        cairo_fill(cr);
    };
}

Draw letterTile(const char* letter, unsigned top, unsigned bottom, bool round)
{
    return [=](cairo_t* cr) {
        if (round) {
            buttonFace(cr, top, bottom);
        } else {
            roundRect(cr, 4, 4, 92, 92, 18);
            rgb(cr, bottom);
            cairo_fill_preserve(cr);
            rgb(cr, 0xffffff);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
        }
        centredText(cr, letter, 52, 74, 62, 0xffffff);
    };
}

Draw mailTile(bool round)
{
    return [round](cairo_t* cr) {
        if (round) {
            buttonFace(cr, 0xffc860, 0xe08a20);
        } else {
            roundRect(cr, 4, 4, 92, 92, 18);
            rgb(cr, 0xe89a2a);
            cairo_fill_preserve(cr);
            rgb(cr, 0xffffff);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
        }
        roundRect(cr, 22, 32, 56, 38, 4);
        rgb(cr, 0xffffff);
        cairo_fill(cr);
        cairo_move_to(cr, 24, 35);
        cairo_line_to(cr, 50, 54);
        cairo_line_to(cr, 76, 35);
        rgb(cr, 0xe08a20);
        cairo_set_line_width(cr, 4);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    };
}

Draw closeButton()
{
    return [](cairo_t* cr) {
        cairo_arc(cr, 50, 50, 44, 0, 2 * kPi);
        rgb(cr, 0x2b2b30, 0.9);
        cairo_fill_preserve(cr);
        rgb(cr, 0xffffff);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 33, 33);
        cairo_line_to(cr, 67, 67);
        cairo_move_to(cr, 67, 33);
        cairo_line_to(cr, 33, 67);
        cairo_set_line_width(cr, 10);
        cairo_stroke(cr);
    };
}

Draw drinkButton()
{
    return [](cairo_t* cr) {
        buttonFace(cr, 0x7fd6e8, 0x2f8fb0);
        cairo_save(cr);
        cairo_translate(cr, 50, 54);
        cairo_rotate(cr, 0.35);
        roundRect(cr, -11, -14, 22, 36, 6);
        cairo_move_to(cr, -5, -14);
        cairo_line_to(cr, -5, -30);
        cairo_line_to(cr, 5, -30);
        cairo_line_to(cr, 5, -14);
        cairo_close_path(cr);
        rgb(cr, 0x5fae6a);
        cairo_fill_preserve(cr);
        rgb(cr, 0x3a2415);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, -11, -4, 22, 12);
        rgb(cr, 0xf6d77a);
        cairo_fill(cr);
        cairo_rectangle(cr, -6, -34, 12, 5);
        rgb(cr, 0xd2343a);
        cairo_fill(cr);
        cairo_restore(cr);
    };
}

Draw eatButton()
{
    return [](cairo_t* cr) {
        buttonFace(cr, 0xffd36a, 0xe0962a);
        cairo_rectangle(cr, 34, 34, 32, 36);
        rgb(cr, 0xd9dde0);
        cairo_fill_preserve(cr);
        rgb(cr, 0x3a2415);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, 34, 42, 32, 18);
        rgb(cr, 0x2f6fc0);
        cairo_fill(cr);
        centredText(cr, "YUM", 50, 56, 10, 0xffffff);
        cairo_save(cr);
        cairo_translate(cr, 50, 34);
        cairo_scale(cr, 16, 5);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        rgb(cr, 0xbfc4c8);
        cairo_fill_preserve(cr);
        rgb(cr, 0x3a2415);
        cairo_stroke(cr);
    };
}

Draw burpButton()
{
    return [](cairo_t* cr) {
        buttonFace(cr, 0xb8e486, 0x5aa43a);
        for (auto c : {std::array<double, 3>{38, 52, 14}, {54, 44, 16}, {64, 56, 13}, {48, 60, 12}}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, c[0], c[1], c[2], 0, 2 * kPi);
        }
        rgb(cr, 0xf4ffe6);
        cairo_fill(cr);
        centredText(cr, "BURP", 51, 57, 13, 0x3a7a22);
    };
}

Draw labButton()
{
    return [](cairo_t* cr) {
        buttonFace(cr, 0xd49aff, 0x8a4ad0);
        cairo_move_to(cr, 44, 26);
        cairo_line_to(cr, 44, 44);
        cairo_line_to(cr, 30, 70);
        cairo_curve_to(cr, 28, 75, 31, 77, 36, 77);
        cairo_line_to(cr, 64, 77);
        cairo_curve_to(cr, 69, 77, 72, 75, 70, 70);
        cairo_line_to(cr, 56, 44);
        cairo_line_to(cr, 56, 26);
        cairo_close_path(cr);
        rgb(cr, 0xffffff, 0.9);
        cairo_fill_preserve(cr);
        rgb(cr, 0x3a2415);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_move_to(cr, 36, 62);
        cairo_line_to(cr, 64, 62);
        cairo_line_to(cr, 69, 72);
        cairo_curve_to(cr, 70, 75, 68, 75, 64, 75);
        cairo_line_to(cr, 36, 75);
        cairo_curve_to(cr, 32, 75, 30, 75, 31, 72);
        cairo_close_path(cr);
        rgb(cr, 0x6ee07a);
        cairo_fill(cr);
        cairo_arc(cr, 47, 52, 3, 0, 2 * kPi);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 53, 40, 2, 0, 2 * kPi);
        rgb(cr, 0x6ee07a);
        cairo_fill(cr);
    };
}

// The about page's phone backdrop: a warm gradient with a scatter of paw prints (320 x 480 units).
void aboutBackdrop(cairo_t* cr)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 480);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.22, 0.45, 0.5);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.1, 0.22, 0.26);
    cairo_rectangle(cr, 0, 0, 320, 480);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    unsigned seed = 3;
    for (int i = 0; i < 26; ++i) {
        seed = seed * 1103515245u + 12345u;
        double x = (seed >> 8) % 320;
        seed = seed * 1103515245u + 12345u;
        double y = (seed >> 8) % 480;
        double a = ((seed >> 4) % 628) / 100.0;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, a);
        cairo_scale(cr, 0.6, 0.6);
        cairo_arc(cr, 0, 6, 9, 0, 2 * kPi);
        for (int t = 0; t < 4; ++t) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, -10.5 + t * 7, -7 - (t == 1 || t == 2 ? 4 : 0), 4, 0, 2 * kPi);
        }
        rgb(cr, 0xffffff, 0.08);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

} // namespace

void roomImages(ImageSink& sink)
{
    // Record button: blink pair 0/2, idle 1, replay 3.
    for (int i = 0; i < 4; ++i) {
        std::string n = "RecButton" + std::to_string(i);
        // On a phone the countdown's frame reaches 5 points up into the button's: its picture keeps clear of
        // them, a little smaller and at the top.
        sink.phone(n, 60, 60, 100, [draw = recButton(i)](cairo_t* cr) {
            cairo_translate(cr, 5, 0);
            cairo_scale(cr, 0.9, 0.9);
            draw(cr);
        });
        sink.render(n + "-120.png", 120, 120, 100, recButton(i));
    }
    // Phone button of the character scene.
    for (bool red : {false, true}) {
        std::string n = red ? "phoneRed" : "phoneGreen";
        sink.phone(n + "-60", 60, 60, 100, phoneButton(red));
        sink.render(n + "-120.png", 120, 120, 100, phoneButton(red));
    }
    // The scene's other action buttons.
    const std::pair<const char*, Draw> actions[] = {{"btnDrink", drinkButton()}, {"btnEat", eatButton()},
        {"btnBurp", burpButton()}, {"btnLab", labButton()}};
    for (const auto& [n, d] : actions) {
        sink.phone(std::string(n) + "-60", 60, 60, 100, d);
        sink.render(std::string(n) + "-120.png", 120, 120, 100, d);
    }
    // About button sequence.
    sink.phone("Info2", 40, 40, 100, infoButton());
    sink.render("Info2Ipad.png", 50, 50, 100, infoButton());
    sink.phone("facebookT25", 40, 40, 100, letterTile("f", 0x6f8fd8, 0x3b5998, true));
    sink.render("facebookT25Ipad.png", 50, 50, 100, letterTile("f", 0x6f8fd8, 0x3b5998, true));
    sink.phone("twitterT25", 40, 40, 100, letterTile("t", 0x7fd0f8, 0x2a9fd8, true));
    sink.render("twitterT25Ipad.png", 50, 50, 100, letterTile("t", 0x7fd0f8, 0x2a9fd8, true));
    // About screen icons, close buttons and the phone backdrop.
    sink.render("facebook50.png", 50, 50, 100, letterTile("f", 0x3b5998, 0x3b5998, false));
    sink.render("twitter50.png", 50, 50, 100, letterTile("t", 0x2a9fd8, 0x2a9fd8, false));
    sink.render("mail50.png", 50, 50, 100, mailTile(false));
    sink.phone("facebook40", 40, 40, 100, letterTile("f", 0x3b5998, 0x3b5998, false));
    sink.phone("twitter40", 40, 40, 100, letterTile("t", 0x2a9fd8, 0x2a9fd8, false));
    sink.phone("mail40", 40, 40, 100, mailTile(false));
    sink.render("XIpad.png", 40, 40, 100, closeButton());
    sink.phone("X", 30, 30, 100, closeButton());
    sink.render("aboutBack.png", 320, 480, 320, aboutBackdrop);
    sink.render("aboutBack@2x.png", 640, 960, 320, aboutBackdrop);
}

bool generateImages(const fs::path& bundle, std::vector<ImageInfo>& written)
{
    ImageSink sink(bundle);
    roomImages(sink);
    labImages(sink);
    storeImages(sink);
    screenImages(sink);
    written = sink.images();
    return sink.ok();
}

// What one screen update costs: the window composites what changed and presents it. A full-screen frame
// change under the scene's buttons, and a blink that changes only the eyes, at tablet and phone-retina
// size; offscreen (into memory) and through an SDL window surface on the dummy video driver (which adds
// the copy into the window's pixel format). Prints JSON: real_time is milliseconds per update.
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"
#include "tests/Platform/UI/ReferenceScene.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Image;
using platform::Rect;

// An opaque full-screen frame (the reference scene's patterned picture); `eyes` shades an eye-sized patch.
std::shared_ptr<Image> frame(int w, int h, int variant, bool eyes)
{
    auto picture = reference_scene::room(w, h, variant);
    if (!eyes)
        return picture;
    // About the size of the character's eyes: a fifth of the width, a twentieth of the height.
    std::vector<uint8_t> px = picture->pixels();
    int ex = w * 2 / 5, ey = h / 5, ew = w / 5, eh = h / 20;
    for (int y = ey; y < ey + eh; ++y)
        for (int x = ex; x < ex + ew; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = 170;
            p[1] = 110;
            p[2] = 60;
        }
    return std::make_shared<Image>(w, h, std::move(px));
}

std::shared_ptr<Image> badge(int side) { return reference_scene::badge(side, 220, 40, 40); }

// The scene: the room, the animated frame over it, and the buttons and label on top.
struct Scene {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ImageView> animated;
    std::shared_ptr<Image> frames[3]; // first frame, another full frame, the first with the eyes shut

    Scene(const char* device, bool onScreen)
    {
        platform::Screen::configure(device);
        const platform::Screen& screen = platform::Screen::main();
        const int w = screen.pixelWidth(), h = screen.pixelHeight();
        const double scale = screen.scale();
        const bool tablet = screen.isTablet();
        window = std::make_shared<platform::Window>(!onScreen);
        auto room = std::make_shared<platform::ImageView>(screen.bounds());
        room->setImage(frame(w, h, 7, false));
        window->addSubview(room);
        animated = std::make_shared<platform::ImageView>(screen.bounds());
        frames[0] = frame(w, h, 0, false);
        frames[1] = frame(w, h, 1, false);
        frames[2] = frame(w, h, 0, true);
        for (auto& f : frames)
            f = std::make_shared<Image>(f->pixelWidth(), f->pixelHeight(), f->pixels(), scale);
        animated->setImage(frames[0]);
        window->addSubview(animated);
        auto button = [&](Rect r, int side) {
            auto b = platform::Button::buttonWithType(platform::ButtonType::Custom);
            b->setFrame(r);
            b->setContentMode(platform::ContentMode::ScaleToFill);
            b->setImage(badge(side));
            window->addSubview(b);
        };
        button(tablet ? Rect(0, 100, 120, 120) : Rect(0, 50, 60, 60), tablet ? 120 : 120); // record
        button(tablet ? Rect(140, 135, 50, 50) : Rect(60, 60, 40, 40), tablet ? 50 : 80); // about
        button(tablet ? Rect(648, 20, 100, 100) : Rect(260, 10, 50, 50), tablet ? 100 : 100); // grid
        auto label = std::make_shared<platform::Label>(tablet ? Rect(0, 230, 120, 30) : Rect(0, 115, 60, 20));
        label->setText("0:45");
        label->setTextAlignment(platform::TextAlignment::Center);
        window->addSubview(label);
        window->makeKeyAndVisible();
        window->displayIfNeeded();
    }
    ~Scene()
    {
        window.reset();
        platform::RunLoop::main().runPending();
    }
};

void update(benchmark::State& state, const char* device, bool onScreen, int from, int to)
{
    platform::RunLoop::bindMainToCurrentThread();
    Scene scene(device, onScreen);
    if (onScreen && scene.window->isOffscreen()) {
        state.SkipWithError("no SDL video");
        return;
    }
    double pixels = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        scene.animated->setImage(scene.frames[flip ? to : from]);
        scene.window->displayIfNeeded();
        for (const Rect& r : scene.window->lastPresentedRects())
            pixels += r.width() * r.height();
    }
    state.counters["presented_pixels"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    state.SetLabel(scene.window->presentationPath());
}

void FullFrame(benchmark::State& state, const char* device, bool onScreen) { update(state, device, onScreen, 0, 1); }
void Blink(benchmark::State& state, const char* device, bool onScreen) { update(state, device, onScreen, 0, 2); }

// A frame never seen before: its opacity and tile digests are worked out as it arrives.
void NewFrame(benchmark::State& state, const char* device)
{
    platform::RunLoop::bindMainToCurrentThread();
    Scene scene(device, false);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Image& source = *scene.frames[i++ % 2];
        auto fresh = std::make_shared<Image>(source.pixelWidth(), source.pixelHeight(), source.pixels(),
            source.scale());
        state.ResumeTiming();
        scene.animated->setImage(fresh);
        scene.window->displayIfNeeded();
    }
}

BENCHMARK_CAPTURE(FullFrame, tablet, "tablet", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullFrame, phone_retina, "phone-retina", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blink, tablet, "tablet", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blink, phone_retina, "phone-retina", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NewFrame, tablet, "tablet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullFrame, tablet_surface, "tablet", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blink, tablet_surface, "tablet", true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A window surface without a display: SDL's dummy driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::vector<char*> args(argv, argv + argc);
    static char json[] = "--benchmark_format=json";
    bool formatChosen = std::any_of(args.begin() + 1, args.end(),
        [](const char* a) { return std::strncmp(a, "--benchmark_format", 18) == 0; });
    if (!formatChosen)
        args.push_back(json);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}

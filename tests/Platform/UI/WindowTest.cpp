#include "UiFixture.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

using namespace platform;

namespace {

// A real SDL window on the dummy video driver: no display needed.
class OnScreenWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Clock::useManual();
        window = std::make_shared<Window>(false);
        if (window->isOffscreen())
            GTEST_SKIP() << "no SDL video driver";
        window->makeKeyAndVisible();
        RunLoop::main().runFor(0.1);
    }
    void TearDown() override
    {
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::shared_ptr<Window> window;
};

TEST_F(OnScreenWindowTest, RedrawsAfterChangesAtMostSixtyTimesASecond)
{
    int before = window->presentedFrames();
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(window->presentedFrames(), before); // nothing changed

    auto box = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(box);
    // A change every millisecond for a second.
    auto timer = RunLoop::main().scheduleTimer(0.001, true, [&] { box->setAlpha(box->alpha() > 0.5f ? 0.4f : 0.9f); });
    RunLoop::main().runFor(1.0);
    timer->invalidate();
    int frames = window->presentedFrames() - before;
    EXPECT_GE(frames, 55);
    EXPECT_LE(frames, 61);
}

// The colour of one pixel of the SDL window's surface.
uint32_t surfacePixel(SDL_Surface* surface, int x, int y)
{
    uint32_t value = 0;
    std::memcpy(&value, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

TEST_F(OnScreenWindowTest, PresentsTheScreenScaledIntoTheWindowWithBarsAroundIt)
{
    SDL_Window* sdl = SDL_GetWindowFromID(1);
    ASSERT_NE(sdl, nullptr);
    window->setBackgroundColor(Color::white());
    auto left = std::make_shared<View>(Rect(0, 0, 384, 1024));
    left->setBackgroundColor(Color::rgba8(255, 0, 0));
    window->addSubview(left);
    // Wider than the screen's aspect: the screen shows at half size between bars.
    SDL_SetWindowSize(sdl, 1000, 512);
    RunLoop::main().runFor(0.1);
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, 1000);
    EXPECT_EQ(surfacePixel(surface, 10, 256), 0x000000u); // bar
    EXPECT_EQ(surfacePixel(surface, 400, 256), 0xff0000u); // left half of the screen
    EXPECT_EQ(surfacePixel(surface, 600, 256), 0xffffffu); // right half
    EXPECT_EQ(surfacePixel(surface, 990, 256), 0x000000u); // bar

    // A later change reaches the surface too, by its own rectangle.
    left->setBackgroundColor(Color::rgba8(0, 0, 255));
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(surfacePixel(surface, 400, 256), 0x0000ffu);
    EXPECT_EQ(window->lastPresentedRects(), std::vector<Rect>{Rect(0, 0, 384, 1024)});
}

TEST_F(OnScreenWindowTest, MousePositionsMapBackThroughTheScaledScreen)
{
    SDL_Window* sdl = SDL_GetWindowFromID(1);
    ASSERT_NE(sdl, nullptr);
    // Wider than the screen's aspect: bars left and right.
    SDL_SetWindowSize(sdl, 1000, 512);
    Point p;
    EXPECT_TRUE(window->pointFromWindowPixels(500, 256, p));
    EXPECT_NEAR(p.x, 384, 0.5);
    EXPECT_NEAR(p.y, 512, 0.5);
    EXPECT_FALSE(window->pointFromWindowPixels(10, 256, p)); // in the bar

    std::vector<std::string> log;
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 384, 512), log, "topLeft");
    window->addSubview(view);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 500 - 96; // 192 screen points left of the centre at half scale
    down.button.y = 100;
    window->handleEvent(down);
    ASSERT_EQ(log, (std::vector<std::string>{"topLeft.began"}));
    Point at = view->lastTouches.at(0)->locationInView(view.get());
    EXPECT_NEAR(at.x, 192, 0.5);
    EXPECT_NEAR(at.y, 200, 0.5);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    window->handleEvent(up);
    EXPECT_EQ(log.back(), "topLeft.ended");
}

} // namespace

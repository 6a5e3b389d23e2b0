#include "UiFixture.h"

#include <SDL.h>

#include <cstdlib>

using namespace platform;

namespace {

// A real SDL window on the dummy video driver: no display needed.
class OnScreenWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Clock::useManual();
        RunLoop::bindMainToCurrentThread();
        Screen::configure("tablet");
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
        Clock::useReal();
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

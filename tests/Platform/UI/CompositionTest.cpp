#include "ReferenceScene.h"
#include "UiFixture.h"

#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"

#include <cstdlib>
#include <functional>
#include <string>

using namespace platform;

namespace {

std::shared_ptr<Image> referencePicture()
{
    return Image::fromFile(std::string(TEST_SOURCE_DIR) + "/fixtures/reference-scene.png");
}

// How far `shot` strays from `reference` inside `region` (pixels): the largest difference of one
// component, and how many pixels are not exactly equal.
struct Difference {
    int largest = 0;
    int inexact = 0;
};

Difference compare(const Image& shot, const Image& reference, const Rect& region)
{
    Difference d;
    for (int y = static_cast<int>(region.minY()); y < static_cast<int>(region.maxY()); ++y)
        for (int x = static_cast<int>(region.minX()); x < static_cast<int>(region.maxX()); ++x) {
            uint32_t a = shot.pixelAt(x, y), b = reference.pixelAt(x, y);
            if (a == b)
                continue;
            ++d.inexact;
            for (int shift = 0; shift < 32; shift += 8)
                d.largest = std::max(d.largest, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        }
    return d;
}

Rect whole(const Window& window) { return Rect(0, 0, window.bounds().width(), window.bounds().height()); }

using CompositionTest = UiFixture;

TEST_F(CompositionTest, BlinkPresentsOnlyTheEyesAndTheSceneLooksAsBefore)
{
    using namespace reference_scene;
    auto reference = referencePicture();
    ASSERT_TRUE(reference);
    Scene scene = build(*window, false);
    window->displayIfNeeded();
    ASSERT_EQ(window->lastPresentedRects(), std::vector<Rect>{whole(*window)}); // the first frame is whole

    int frames = window->presentedFrames();
    scene.frameView->setImage(frame(true));
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(window->presentedFrames(), frames + 1);
    // The frame is centred in a view 64 points shorter, so it sits 32 higher on the screen. Only the
    // eyes' tiles are presented.
    const Rect eyes(kEyesX, kEyesY - 32, kEyesW, kEyesH);
    const Rect tileMargin(eyes.minX() - 34, eyes.minY() - 34, eyes.width() + 68, eyes.height() + 68);
    ASSERT_EQ(window->lastPresentedRects().size(), 1u);
    Rect presented = window->lastPresentedRects()[0];
    EXPECT_EQ(presented.intersection(Rect(304, 182, 142, 42)), Rect(304, 182, 142, 42)) << "the changed pixels";
    EXPECT_EQ(tileMargin.intersection(presented), presented) << "nothing far from the eyes";

    // What the screen shows is what the compositor drew before pixman: the opaque frame copied exactly,
    // blended, scaled and anti-aliased pixels within two levels.
    auto shown = window->presentedImage();
    const Rect frameOnly(230, 170, 400, 410);
    EXPECT_EQ(compare(*shown, *reference, frameOnly).inexact, 0);
    Difference all = compare(*shown, *reference, whole(*window));
    EXPECT_LE(all.largest, 2);
    // And the same as drawing everything afresh: nothing stale was left outside the presented part.
    EXPECT_EQ(compare(*shown, *window->snapshot(), whole(*window)).inexact, 0);
    // Nothing changed, nothing presented.
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(window->presentedFrames(), frames + 1);
}

TEST_F(CompositionTest, ChangesPresentWhereTheViewWasAndWhereItIs)
{
    struct Case {
        const char* name;
        // Makes the change on a parent (at 100,100, 200 x 200) holding `box` (at 10,10, 20 x 20).
        std::function<void(View& parent, View& box)> change;
        std::vector<Rect> presented;
        bool roundedParent = false; // the parent clips to corners of radius 30
    };
    const std::vector<Case> cases = {
        {"a colour change", [](View&, View& box) { box.setBackgroundColor(Color::rgba8(0, 200, 0)); },
            {Rect(110, 110, 20, 20)}},
        {"a move far away", [](View&, View& box) { box.setFrame(Rect(150, 150, 20, 20)); },
            {Rect(110, 110, 20, 20), Rect(250, 250, 20, 20)}},
        {"a move nearby", [](View&, View& box) { box.setFrame(Rect(12, 10, 20, 20)); }, {Rect(110, 110, 22, 20)}},
        {"hiding", [](View&, View& box) { box.setHidden(true); }, {Rect(110, 110, 20, 20)}},
        {"removal", [](View&, View& box) { box.removeFromSuperview(); }, {Rect(110, 110, 20, 20)}},
        {"growing out of a clipping parent",
            [](View& parent, View& box) {
                parent.setClipsToBounds(true);
                box.setFrame(Rect(190, 190, 40, 40));
            },
            {Rect(100, 100, 200, 200)}},
        {"half a point", [](View&, View& box) { box.setFrame(Rect(10.5, 10, 20, 20)); }, {Rect(110, 110, 21, 20)}},
        {"a colour change in a rounded corner", [](View&, View& box) { box.setBackgroundColor(Color::white()); },
            {Rect(110, 110, 20, 20)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_shared<Window>(true);
        auto parent = std::make_shared<View>(Rect(100, 100, 200, 200));
        parent->setBackgroundColor(Color::rgba8(30, 30, 90));
        auto box = std::make_shared<View>(Rect(10, 10, 20, 20));
        box->setBackgroundColor(Color::rgba8(200, 0, 0));
        parent->addSubview(box);
        if (c.roundedParent) {
            parent->layer().setCornerRadius(30);
            parent->setClipsToBounds(true);
        }
        window->addSubview(parent);
        window->displayIfNeeded();
        c.change(*parent, *box);
        window->displayIfNeeded();
        EXPECT_EQ(window->lastPresentedRects(), c.presented);
        EXPECT_EQ(compare(*window->presentedImage(), *window->snapshot(), whole(*window)).inexact, 0);
    }
}

TEST_F(CompositionTest, RetinaLabelPresentsItsOwnPixels)
{
    Screen::configure("phone-retina");
    window = std::make_shared<Window>(true);
    auto label = std::make_shared<Label>(Rect(20, 30, 100, 20));
    label->setText("3");
    window->addSubview(label);
    window->displayIfNeeded();
    label->setText("2");
    window->displayIfNeeded();
    EXPECT_EQ(window->lastPresentedRects(), std::vector<Rect>{Rect(40, 60, 200, 40)});
    EXPECT_EQ(compare(*window->presentedImage(), *window->snapshot(), Rect(0, 0, 640, 960)).inexact, 0);
}

} // namespace

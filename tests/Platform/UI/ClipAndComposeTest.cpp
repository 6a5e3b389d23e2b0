/*
 * Checks image clipping and composition at device scales, label font shrinking, and currency glyph
 * rendering, each through the UiFixture window or a standalone ImageContext. Pixel positions are
 * given in points and multiplied by the screen scale before reading a snapshot. Exact colours are
 * compared with EXPECT_EQ, and values that may be blended or anti-aliased use pixelNear.
 */
#include "Pixels.h"
#include "UiFixture.h"

#include "Platform/UI/ImageContext.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

using namespace platform;

namespace {

using ClipAndComposeTest = UiFixture;

TEST_F(ClipAndComposeTest, CornerRadiusClipsAnImageViewAndItsSubviewsToTheRoundedShape)
{
    // The screen is configured and a fresh window made on each pass, so `s` and the snapshots
    // below follow that device's scale.
    for (const char* device : {"tablet", "phone-retina"}) {
        SCOPED_TRACE(device);
        Screen::configure(device);
        window = std::make_shared<Window>(true);
        double s = Screen::main().scale();
        auto icon = std::make_shared<ImageView>(Rect(10, 10, 100, 100));
        icon->setImage(solidImage(4, 4, 0xff0000ffu));
        auto child = std::make_shared<View>(Rect(50, 50, 60, 60));
        child->setBackgroundColor(Color::rgba8(0, 0, 255));
        icon->addSubview(child);
        icon->layer().setCornerRadius(20);
        window->addSubview(icon);
        // Takes a new snapshot on every call, so it always reflects the current masking state.
        auto px = [&](double x, double y) { return window->snapshot()->pixelAt(int(x * s), int(y * s)); };

        // Without masking the square image fills the corners.
        EXPECT_TRUE(pixelNear(px(11, 11), 0xff0000ffu));
        // The unmasked check above had to run first. The snapshot is then retaken once and read
        // through `at`.
        icon->layer().setMasksToBounds(true);
        auto shot = window->snapshot();
        auto at = [&](double x, double y) { return shot->pixelAt(int(x * s), int(y * s)); };
        EXPECT_EQ(at(11, 11), 0x000000ffu); // cut corner
        EXPECT_TRUE(pixelNear(at(60, 11), 0xff0000ffu)); // straight edge kept
        // (16,16) lies about 19.8 points from the arc centre at (30,30), which is inside the
        // radius of 20. (11,11) lies outside it.
        EXPECT_TRUE(pixelNear(at(16, 16), 0xff0000ffu)); // inside the curve
        // The child spans window points 60 to 120 and so overhangs the icon's far edge at 110. Its
        // overhang is cleared at the rounded corner and, at (115,60), past the straight edge.
        EXPECT_EQ(at(109, 109), 0x000000ffu); // the child is cut by the corner too
        EXPECT_TRUE(pixelNear(at(100, 100), 0x0000ffffu));
        EXPECT_EQ(at(115, 60), 0x000000ffu); // and at the edge
        // Along the curve the edge is anti-aliased, between the two.
        EXPECT_GT(countPixels(*shot, int(10 * s), int(10 * s), int(30 * s), int(30 * s),
                      [](uint32_t p) { return (p >> 24) > 30 && (p >> 24) < 225; }),
            int(10 * s));
    }
}

TEST(ImageContextTest, ComposesAtScaleTwoKeepingScaleAndAlpha)
{
    auto left = solidImage(20, 20, 0xff0000ffu, 2.0); // 10 x 10 points
    auto right = solidImage(5, 10, 0x0000ffffu, 1.0); // 5 x 10 points
    // Joined with an overlap of 2 points, the right one half transparent.
    double overlap = 2;
    // Width is 10 + 5 − 2 = 13 points and height is 10. At scale 2 that gives the 26 × 20 pixels
    // checked below.
    ImageContext context({Image::sizeOf(left).width + Image::sizeOf(right).width - overlap, 10}, 2.0);
    ASSERT_TRUE(context.isValid());
    context.drawImage(left, {0, 0});
    // Drawn at 8 points, which is pixel 16. Pixels 16–19 overlap the left image, and pixels 20–25
    // are over empty canvas.
    context.drawImage(right, {Image::sizeOf(left).width - overlap, 0}, 0.5f);
    auto image = context.image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 26);
    EXPECT_EQ(image->pixelHeight(), 20);
    EXPECT_EQ(image->scale(), 2.0);
    EXPECT_EQ(image->size(), (Size{13, 10}));
    EXPECT_EQ(image->pixelAt(2, 2), 0xff0000ffu); // left alone
    EXPECT_TRUE(pixelNear(image->pixelAt(17, 10), 0x800080ffu, 3)); // half blue over red
    EXPECT_TRUE(pixelNear(image->pixelAt(23, 10), 0x0000ff80u, 3)); // half blue over nothing
    // The bottom-right corner lies only under the right image, so its alpha comes from the 0.5
    // opacity alone.
    EXPECT_EQ(alphaOf(image->pixelAt(25, 19)), 128);

    // A scale-1 canvas takes the scale-2 image at its size in points.
    ImageContext small({10, 10}, 1.0);
    // The 20-pixel image becomes 10 pixels here, because its size in points is 10.
    small.drawImage(left, {0, 0});
    EXPECT_EQ(small.image()->pixelWidth(), 10);
    EXPECT_EQ(small.image()->pixelAt(5, 5), 0xff0000ffu);
}

TEST(ImageContextTest, NoneImagesCountAsZeroAndEmptyCanvasesGiveNone)
{
    std::shared_ptr<Image> none;
    EXPECT_EQ(Image::sizeOf(none), (Size{0, 0}));
    auto right = solidImage(6, 6, 0x00ff00ffu);
    // A null image has size zero, so `right` starts at x = 0 and the canvas is 6 × 6.
    ImageContext context({Image::sizeOf(none).width + Image::sizeOf(right).width, 6}, 1.0);
    context.drawImage(none, {0, 0});
    context.drawImageInRect(none, Rect(0, 0, 6, 6));
    context.drawImage(right, {Image::sizeOf(none).width, 0});
    ASSERT_TRUE(context.image());
    EXPECT_EQ(context.image()->size(), (Size{6, 6}));
    EXPECT_EQ(context.image()->pixelAt(3, 3), 0x00ff00ffu);

    // Zero, negative and NaN sizes all make an invalid context. Drawing into one is ignored, and
    // image() returns null.
    for (Size size : {Size{0, 10}, Size{10, 0}, Size{-4, 10}, Size{10, -1}, Size{NAN, 5}}) {
        ImageContext empty(size, 1.0);
        EXPECT_FALSE(empty.isValid());
        empty.drawImage(right, {0, 0});
        EXPECT_EQ(empty.image(), nullptr) << size.width << "x" << size.height;
    }
}

TEST_F(ClipAndComposeTest, LabelShrinksToFitDownToItsMinimumSize)
{
    auto label = std::make_shared<Label>(Rect(0, 0, 107, 16));
    label->setFont(Font::boldSystemFont(12));
    label->setText("Chumly Collection");
    // Without adjustsFontSizeToFitWidth the set size is returned even though the text is too wide.
    EXPECT_EQ(label->fittingFont(107).pointSize(), 12); // not asked to shrink
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(8);
    Font fitted = label->fittingFont(107);
    EXPECT_LT(fitted.pointSize(), 12);
    EXPECT_GE(fitted.pointSize(), 8);
    EXPECT_TRUE(fitted.isBold());
    EXPECT_LE(fitted.measure(label->text()).width, 107);
    // One point larger no longer fits, so the fitted size is the largest whole size that fits.
    EXPECT_GT(Font::boldSystemFont(fitted.pointSize() + 1).measure(label->text()).width, 107);
    EXPECT_EQ(label->fittingFont(400).pointSize(), 12); // fits as it is
    label->setText("A title far too long to fit in this little label at any size");
    // Text that overflows at every size is held at the minimum of 8.
    EXPECT_EQ(label->fittingFont(107).pointSize(), 8);
    label->setText("");
    EXPECT_EQ(label->fittingFont(107).pointSize(), 12);

    // Drawn shrunk, the text ends inside the label.
    label->setText("Chumly Collection");
    label->setTextColor(Color::white());
    label->setFrame(Rect(0, 0, 107, 16));
    window->addSubview(label);
    auto shot = window->snapshot();
    auto lit = [](uint32_t p) { return brightnessOf(p) > 300; };
    EXPECT_GT(countPixels(*shot, 0, 0, 107, 16, lit), 50);
    // Some lit pixels appear from x = 90 onward, so the shrunk text spans close to the full width
    // instead of being cut short.
    EXPECT_GT(countPixels(*shot, 90, 0, 107, 16, lit), 0); // it reaches the right part
}

TEST_F(ClipAndComposeTest, CurrencySymbolsHaveGlyphs)
{
    // A character the font lacks draws its replacement box; each symbol must draw something else.
    Font font = Font::systemFont(20);
    auto missing = font.render("\uE000", 1);
    for (const char* symbol : {"€", "£", "¥", "₩", "$"}) {
        auto glyph = font.render(symbol, 1);
        ASSERT_GT(glyph.width, 0) << symbol;
        int ink = 0;
        // A mask byte above 128 counts as one inked pixel.
        for (uint8_t v : glyph.mask)
            ink += v > 128;
        EXPECT_GT(ink, 10) << symbol;
        EXPECT_FALSE(glyph.width == missing.width && glyph.mask == missing.mask) << symbol;
    }
    auto label = std::make_shared<Label>(Rect(0, 0, 200, 30));
    label->setTextColor(Color::white());
    label->setText("₩1,200");
    window->addSubview(label);
    // The first 30 points must be lit, so "₩" draws ink at the start of the label.
    EXPECT_GT(countPixels(*window->snapshot(), 0, 0, 30, 30, [](uint32_t p) { return brightnessOf(p) > 300; }), 10);
}

} // namespace

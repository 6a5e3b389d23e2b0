// Amounts drawn from the bundle's glyph strip, on each kind of screen, and the tube button that shows one.
#include "Classes/Store/BubblePickerNumbers.h"
#include "Classes/Store/ButtonWithAmount.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

#include "StoreDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using platform::Image;

// Sizes are in points: a glyph's pixel size is its point size times `scale`, and `overlap` is how
// far each next digit is drawn over the one before it.
struct Device {
    const char* name;
    double glyphWidth, glyphHeight, overlap, scale;
};

// The phone and retina phone share point sizes and differ only in scale, so one point measure
// checks both, while the tablet has its own glyph sizes and overlap.
const Device kDevices[] = {
    {"phone", 18, 28, 8, 1},
    {"phone-retina", 18, 28, 8, 2},
    {"tablet", 36, 56, 12, 1},
};

class NumberImagesTest : public StoreBundleTest {
protected:
    // Whether the columns [fromX, fromX + width) of `image` are those of `glyph` from `glyphX` on: the
    // same coverage, and colours within rounding where anything shows.
    static bool sameColumns(const Image& image, int fromX, const Image& glyph, int glyphX, int width)
    {
        for (int y = 0; y < glyph.pixelHeight(); ++y)
            for (int x = 0; x < width; ++x) {
                // Pixels are compared as packed 32-bit words, so each of the four 8-bit channels
                // is pulled out by shifting and must differ by at most 2; rows run over the
                // glyph's own pixel height.
                uint32_t a = image.pixelAt(fromX + x, y), b = glyph.pixelAt(glyphX + x, y);
                for (int shift = 0; shift < 32; shift += 8) {
                    int ca = int((a >> shift) & 0xff), cb = int((b >> shift) & 0xff);
                    if (std::abs(ca - cb) > 2)
                        return false;
                }
            }
        return true;
    }
};

// Digits side by side with their overlap, leading zeros skipped and inner ones kept; the same sizes in
// points on every screen.
TEST_F(NumberImagesTest, NumbersAreTheirGlyphsJoinedOnEveryScreen)
{
    for (const Device& d : kDevices) {
        SCOPED_TRACE(d.name);
        // Each test builds its own BubblePickerNumbers after `use`, so every object reads the
        // glyphs of the selected screen.
        use(d.name);
        BubblePickerNumbers numbers;
        ASSERT_EQ(numbers.imagesArray().size(), 15u);
        EXPECT_EQ(numbers.isRetina(), d.scale == 2);
        // With n digits and n-1 overlaps, for example 42 on the phone is 2 * 18 - 8 = 28 points
        // and 1000000 is 7 * 18 - 6 * 8 = 78.
        auto width = [&](int digits) { return digits * d.glyphWidth - (digits - 1) * d.overlap; };
        struct Row {
            int32_t number;
            int digits;
        };
        for (Row r : {Row{0, 1}, Row{7, 1}, Row{42, 2}, Row{1005, 4}, Row{999999, 6}, Row{1000000, 7}}) {
            SCOPED_TRACE(r.number);
            std::shared_ptr<Image> image = numbers.getImageForNumber(r.number);
            ASSERT_TRUE(image);
            EXPECT_DOUBLE_EQ(image->size().width, width(r.digits));
            EXPECT_DOUBLE_EQ(image->size().height, d.glyphHeight);
            EXPECT_EQ(image->scale(), d.scale);
        }
        // Only 0 through 1000000 give an image; one below or above that range gives no image.
        EXPECT_EQ(numbers.getImageForNumber(-1), nullptr);
        EXPECT_EQ(numbers.getImageForNumber(1000001), nullptr);

        // 7 is glyph 7 itself; in 42 the 2 covers the 4 from the overlap on.
        const auto& glyphs = numbers.imagesArray();
        EXPECT_EQ(numbers.getImageForNumber(7)->pixels(), glyphs[7]->pixels());
        EXPECT_EQ(numbers.getImageForNumber(0)->pixels(), glyphs[0]->pixels());
        std::shared_ptr<Image> fortyTwo = numbers.getImageForNumber(42);
        // Pixel measures: on the phone px = 18 and overlapPx = 8, so the image is 28 pixels wide.
        int px = int(d.glyphWidth * d.scale), overlapPx = int(d.overlap * d.scale);
        // Columns 0 to 9 are the 4 alone; columns 10 to 17 are shared with the 2 and not compared.
        EXPECT_TRUE(sameColumns(*fortyTwo, 0, *glyphs[4], 0, px - overlapPx));
        // The 2 starts at image column px - overlapPx = 10, so image column 18 is the 2's column
        // 8, and its last 10 columns match.
        EXPECT_TRUE(sameColumns(*fortyTwo, px, *glyphs[2], overlapPx, px - overlapPx));
    }
}

TEST_F(NumberImagesTest, NumberAndSignIsMadeOnceAndOtherSignsNeverChangeIt)
{
    use("phone");
    BubblePickerNumbers numbers;
    std::shared_ptr<Image> twelve = numbers.getImageForNumberWithX(12);
    ASSERT_TRUE(twelve);
    // The digits take 18 + 18 - 8 = 28 points, and the sign overlaps them by 4.
    EXPECT_DOUBLE_EQ(twelve->size().width, 28 + 18 - 4);
    std::vector<uint8_t> before = twelve->pixels();
    numbers.getImageForNumberWithPlusPrefix(12);
    numbers.getImageForNumberWithPlus(12);
    numbers.getImageForNumberWithPlusPrefixAndDotDotDot(12);
    // The X image is cached and returned as the same pointer; the other sign calls must neither
    // replace it nor draw into it.
    EXPECT_EQ(numbers.getImageForNumberWithX(12), twelve);
    EXPECT_EQ(twelve->pixels(), before);
    // The cache holds one entry after four sign calls on 12, so only the X form is stored.
    EXPECT_EQ(numbers.imagesCache().size(), 1u);
    EXPECT_NE(numbers.getImageForNumberWithPlus(12), numbers.getImageForNumberWithPlus(12)) << "not cached";
    // Five glyphs joined at the 8-point overlap: 5 * 18 - 4 * 8 = 58.
    EXPECT_DOUBLE_EQ(numbers.getImageForNumberWithPlusPrefixAndDotDotDot(5)->size().width, 5 * 18 - 4 * 8);

    use("tablet");
    BubblePickerNumbers large;
    // On the tablet the digits overlap by 12, but the sign still overlaps by 4 points: 60 + 36 - 4
    // = 92.
    EXPECT_DOUBLE_EQ(large.getImageForNumberWithX(12)->size().width, (36 + 36 - 12) + 36 - 4);
}

// A missing image measures 0 x 0: joining it never fails, and amounts without an image still get a sign.
TEST_F(NumberImagesTest, NoImageCountsAsNothingWide)
{
    use("phone");
    BubblePickerNumbers numbers;
    std::shared_ptr<Image> seven = numbers.imagesArray()[7];
    // A missing side adds no width, but the overlap is still taken off the other side: 18 - 8 =
    // 10.
    EXPECT_DOUBLE_EQ(numbers.mergeImage(nullptr, seven)->size().width, 18 - 8);
    EXPECT_DOUBLE_EQ(numbers.mergeImage(seven, nullptr)->size().width, 18 - 8);
    EXPECT_EQ(numbers.mergeImage(nullptr, nullptr), nullptr);
    ASSERT_TRUE(numbers.getImageForNumberWithX(-1));
    // Out-of-range amounts get no digits, so only the sign is left, 18 points less its 4-point
    // overlap.
    EXPECT_DOUBLE_EQ(numbers.getImageForNumberWithX(-1)->size().width, 18 - 4);
    EXPECT_DOUBLE_EQ(numbers.getImageForNumberWithX(5000000)->size().width, 18 - 4);
}

TEST_F(NumberImagesTest, TubeButtonShowsItsCountCentredAboveIt)
{
    for (const Device& d : {kDevices[0], kDevices[2]}) {
        SCOPED_TRACE(d.name);
        use(d.name);
        // `side` and `y` give the button's size and the amount's top edge on each screen; a
        // negative `y` places the amount above the button.
        double side = d.name == std::string("tablet") ? 120 : 60;
        double y = d.name == std::string("tablet") ? -40 : -15;
        auto button = std::make_shared<ButtonWithAmount>();
        button->setFrame(platform::Rect(0, 0, side, side));
        button->setButtonNumbers(std::make_shared<BubblePickerNumbers>());

        // An unlimited count shows nothing, not even an empty view.
        button->setAmount(999999);
        EXPECT_EQ(button->imgAmount(), nullptr);

        auto signWidth = [&](int digits) {
            return digits * d.glyphWidth - (digits - 1) * d.overlap + d.glyphWidth - 4;
        };
        struct Row {
            int32_t amount;
            int digits;
        };
        for (Row r : {Row{5, 1}, Row{12345, 5}, Row{999988, 6}}) {
            SCOPED_TRACE(r.amount);
            button->setAmount(r.amount);
            ASSERT_TRUE(button->imgAmount());
            ASSERT_TRUE(button->imgAmount()->image());
            double w = signWidth(r.digits);
            // The amount is centred on the button and its x is cut toward zero; for 5 on the
            // phone, w = 18 + 18 - 4 = 32 and x = 30 - 16 = 14, and for 12345, w = 72 and x = -6,
            // so it spills past the left edge.
            EXPECT_EQ(button->imgAmount()->frame(), platform::Rect(std::trunc(side / 2 - w / 2), y, w, d.glyphHeight));
            // The amount view stays the last subview, above everything else on the button, each
            // time the amount changes.
            EXPECT_EQ(button->subviews().back(), button->imgAmount());
        }
        // The view is kept at 999989, but its image is cleared.
        button->setAmount(999989);
        EXPECT_EQ(button->imgAmount()->image(), nullptr);
    }
}

} // namespace

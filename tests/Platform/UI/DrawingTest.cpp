/*
 * Checks drawing by building small view trees in the fixture's window, snapshotting or saving them
 * and reading single pixels as RGBA words, where 0x000000ff is the black of places with nothing
 * drawn. The text tests cover truncation with an ellipsis and wrapping with TextDrawing::wrap at
 * one and two pixels a point. They also read the text survey that a window writes out as JSON. The
 * ImageTest cases run without the fixture and work on Image and Canvas directly: a JPEG round
 * trip, decoding failures, crop and resize, the retina file chosen under Screen::configure, and
 * decoding on several threads. The spinner tests run the main RunLoop to watch the indicator step,
 * then measure its contrast against three backgrounds.
 */
#include "Pixels.h"
#include "UiFixture.h"

#include "Platform/Foundation/Paths.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// In the program's own home, which goes with the program.
std::string tempPath(const std::string& name) { return (std::filesystem::path(Paths::home()) / name).string(); }

using DrawingTest = UiFixture;

TEST_F(DrawingTest, ScreenshotOfASmallTreeHasTheExpectedPixels)
{
    auto panel = std::make_shared<View>(Rect(10, 10, 100, 100));
    panel->setBackgroundColor(Color::rgba8(255, 0, 0));
    // The veil covers window x 60 to 110 and y 10 to 60. At 0.5 alpha over red it gives about 0x80
    // red and 0x80 blue, so the pixel at 70,30 is checked with a tolerance of one.
    auto veil = std::make_shared<View>(Rect(50, 0, 50, 50));
    veil->setBackgroundColor(Color::rgba8(0, 0, 255));
    veil->setAlpha(0.5f);
    panel->addSubview(veil);
    // Not clipped: the child reaches outside its parent.
    auto outside = std::make_shared<ImageView>(Rect(90, 90, 40, 40));
    outside->setImage(solidImage(2, 2, 0x00ff00ff));
    panel->addSubview(outside);
    // The hidden white view sits over window 10 to 30. Pixel 15,15 must still read red, so hidden
    // views must not be drawn.
    auto hidden = std::make_shared<View>(Rect(0, 0, 20, 20));
    hidden->setBackgroundColor(Color::white());
    hidden->setHidden(true);
    panel->addSubview(hidden);
    window->addSubview(panel);

    std::string path = tempPath("tree.png");
    // Saved to a file and read back, so the screenshot writer and Image::fromFile are tested along
    // with the drawing.
    ASSERT_TRUE(window->saveScreenshot(path));
    auto shot = Image::fromFile(path);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 768);
    EXPECT_EQ(shot->pixelHeight(), 1024);
    EXPECT_EQ(shot->pixelAt(0, 0), 0x000000ffu); // nothing drawn: black
    EXPECT_EQ(shot->pixelAt(15, 15), 0xff0000ffu); // the panel
    EXPECT_TRUE(pixelNear(shot->pixelAt(70, 30), 0x800080ffu, 1)); // half blue over red
    EXPECT_EQ(shot->pixelAt(125, 125), 0x00ff00ffu); // the child outside its parent
    EXPECT_EQ(shot->pixelAt(145, 145), 0x000000ffu);

    // Clipping keeps the child inside.
    panel->setClipsToBounds(true);
    // With clipping on, the child is cut at the panel's edge at 110: pixel 105 stays green and
    // pixel 125 turns black.
    auto clipped = window->snapshot();
    EXPECT_EQ(clipped->pixelAt(125, 125), 0x000000ffu);
    EXPECT_EQ(clipped->pixelAt(105, 105), 0x00ff00ffu);
}

TEST_F(DrawingTest, RetinaScreenDrawsAtTwiceThePixels)
{
    // The screen is configured before the window is built, so the window is 320 points drawn into
    // 640 pixels. The 10-point box at 10,10 covers pixels 20 to 39.
    Screen::configure("phone-retina");
    window = std::make_shared<Window>(true);
    auto box = std::make_shared<View>(Rect(10, 10, 10, 10));
    box->setBackgroundColor(Color::white());
    window->addSubview(box);
    auto shot = window->snapshot();
    EXPECT_EQ(shot->pixelWidth(), 640);
    EXPECT_EQ(shot->pixelHeight(), 960);
    EXPECT_DOUBLE_EQ(shot->size().width, 320);
    EXPECT_EQ(shot->pixelAt(20, 20), 0xffffffffu);
    EXPECT_EQ(shot->pixelAt(39, 39), 0xffffffffu);
    EXPECT_EQ(shot->pixelAt(40, 40), 0x000000ffu);
}

TEST_F(DrawingTest, ImageViewContentModes)
{
    // A 10 by 20 image aspect-fitted into 100 by 100 scales to 50 by 100, centred at x 25 to 75.
    // Hence the checks at 24, 26, 74 and 76.
    auto tall = solidImage(10, 20, 0xffffffff);
    auto fit = std::make_shared<ImageView>(Rect(0, 0, 100, 100));
    fit->setImage(tall);
    fit->setContentMode(ContentMode::AspectFit);
    window->addSubview(fit);
    auto shot = window->snapshot();
    EXPECT_EQ(shot->pixelAt(24, 50), 0x000000ffu);
    EXPECT_EQ(shot->pixelAt(26, 50), 0xffffffffu);
    EXPECT_EQ(shot->pixelAt(74, 50), 0xffffffffu);
    EXPECT_EQ(shot->pixelAt(76, 50), 0x000000ffu);
    // Stretched to fill, the image covers the whole width, so x 5 and x 95 turn white.
    fit->setContentMode(ContentMode::ScaleToFill);
    shot = window->snapshot();
    EXPECT_EQ(shot->pixelAt(5, 50), 0xffffffffu);
    EXPECT_EQ(shot->pixelAt(95, 50), 0xffffffffu);
    // With no image set, the view draws nothing.
    fit->setImage(nullptr);
    EXPECT_EQ(window->snapshot()->pixelAt(50, 50), 0x000000ffu);
}

TEST_F(DrawingTest, LabelAndButtonTitleDrawText)
{
    auto label = std::make_shared<Label>(Rect(0, 0, 200, 40));
    label->setText("Hello");
    label->setFont(Font::boldSystemFont(20));
    label->setTextColor(Color::rgba8(138, 1, 1));
    label->setTextAlignment(TextAlignment::Center);
    window->addSubview(label);
    auto shot = window->snapshot();
    // Only pixels exactly equal to the text colour 138,1,1 count. Blended glyph edges differ from
    // it, so more than 30 such pixels shows that solid text was drawn.
    int lit = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (shot->pixelAt(x, y) == 0x8a0101ffu)
                ++lit;
    EXPECT_GT(lit, 30);
    // Centred: nothing at the far edges.
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(shot->pixelAt(2, y), 0x000000ffu);
        EXPECT_EQ(shot->pixelAt(197, y), 0x000000ffu);
    }
    EXPECT_GT(Font::systemFont(17).measure("Hello").width, 20);
}

// A line too long for its label keeps its beginning and ends in an ellipsis, whatever its alignment: never a
// middle cut out of it at both ends.
TEST_F(DrawingTest, ATooLongLineEndsInAnEllipsis)
{
    const Font font = Font::boldSystemFont(20);
    const std::string text = "Upload to YouTube today";
    // The columns with ink in the label's area (x 100 to 300), drawn in a label `width` wide.
    auto inkColumns = [&](TextAlignment alignment, double width, const std::string& shown) {
        auto label = std::make_shared<Label>(Rect(100, 100, width, 40));
        label->setText(shown);
        label->setFont(font);
        label->setTextColor(Color::white());
        label->setTextAlignment(alignment);
        window->addSubview(label);
        auto shot = window->snapshot();
        label->removeFromSuperview();
        std::vector<bool> ink(200, false);
        for (int x = 0; x < 200; ++x)
            for (int y = 100; y < 140; ++y)
                ink[size_t(x)] = ink[size_t(x)] || brightnessOf(shot->pixelAt(100 + x, y)) > 300;
        return ink;
    };
    // Index of the first inked column, or the vector's size if there is none.
    auto firstInk = [](const std::vector<bool>& ink) {
        return int(std::find(ink.begin(), ink.end(), true) - ink.begin());
    };
    auto lastInk = [](const std::vector<bool>& ink) {
        // Index of the last inked column, or -1 if there is none. For example, with ink last at
        // column 149, rend minus the found reverse iterator is 150, and minus one gives 149.
        return int(ink.rend() - std::find(ink.rbegin(), ink.rend(), true)) - 1;
    };
    // The text must be wider than 200 so that a 150-wide label has to cut it.
    ASSERT_GT(font.measure(text).width, 200);
    std::vector<bool> whole = inkColumns(TextAlignment::Left, 400, text);
    // The ellipsis is drawn on its own to learn how many columns its dots span from the first ink
    // to the last.
    std::vector<bool> dots = inkColumns(TextAlignment::Left, 400, "\u2026");
    // The comparison of the first word covers its measured width less two columns.
    const int wordColumns = int(font.measure("Upload").width) - 2, dotsColumns = lastInk(dots) - firstInk(dots) + 1;
    ASSERT_GT(dotsColumns, 6);
    for (TextAlignment alignment : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
        // The same text in a label 150 wide, once for each alignment.
        std::vector<bool> cut = inkColumns(alignment, 150, text);
        int first = firstInk(cut), last = lastInk(cut);
        ASSERT_LT(first, 150);
        // The first word shows whole, as it shows in a wide label...
        for (int x = 0; x < wordColumns; ++x)
            EXPECT_EQ(cut[size_t(first + x)], whole[size_t(firstInk(whole) + x)]) << "column " << x;
        // ...and the line ends inside the label in three dots: three runs of ink in its last columns.
        EXPECT_LT(last, 150);
        int runs = 0;
        // Counts the runs of ink that begin within the ellipsis's width at the end of the line. A
        // column starts a run when it is inked and is either the window's first column or follows
        // a blank one.
        for (int x = last - dotsColumns + 1; x <= last; ++x)
            runs += cut[size_t(x)] && (x == last - dotsColumns + 1 || !cut[size_t(x - 1)]) ? 1 : 0;
        EXPECT_EQ(runs, 3);
    }
}

// A wrapped text is measured as it is drawn: on a retina screen, where a line may come out a little wider
// than at one pixel a point, every word still shows and none ends in an ellipsis.
TEST_F(DrawingTest, WrappedLinesFitAsTheyAreDrawnOnARetinaScreen)
{
    Screen::configure("phone-retina");
    window = std::make_shared<Window>(true);
    const std::string text = "The social service is not set up.";
    // A size at which the line is wider drawn at two pixels a point than at one.
    std::optional<Font> font;
    // Searches sizes 12 to 24 in half-point steps for the first size at which the line measured at
    // two pixels a point is more than 0.2 wider than at one.
    for (double size = 12; size <= 24 && !font; size += 0.5)
        if (Font::systemFont(size).measure(text, 2.0).width > Font::systemFont(size).measure(text).width + 0.2)
            font = Font::systemFont(size);
    ASSERT_TRUE(font);
    // The label is as wide as the line measured at one pixel a point, rounded up. Measured at two,
    // the line may not fit that width, which is the case the wrap must handle without truncating.
    auto label = std::make_shared<Label>(Rect(0, 0, std::ceil(font->measure(text).width), 200));
    label->setNumberOfLines(0);
    label->setFont(*font);
    label->setText(text);
    label->setTextColor(Color::white());
    window->addSubview(label);
    std::string base = tempPath("wrapped");
    // The survey is written to the base name plus ".json", which is read back below.
    ASSERT_TRUE(window->saveTextSurvey(base));
    std::ifstream in(base + ".json");
    std::stringstream json;
    json << in.rdbuf();
    EXPECT_EQ(json.str().find("\u2026"), std::string::npos) << json.str();
    EXPECT_EQ(json.str().find("\xe2\x80\xa6"), std::string::npos) << json.str();
    // Every listed word must appear in the survey.
    for (const char* word : {"The", "social", "service", "set", "up."})
        EXPECT_NE(json.str().find(word), std::string::npos) << word << " in " << json.str();
}

// A wrapped text of three or more words never ends on a line of one word: the line above hands down its last
// word, as long as both lines still fit. Two words, or a pair too wide for one line, wrap as they fall.
TEST_F(DrawingTest, AWrappedTextKeepsTwoWordsOnItsLastLine)
{
    const Font font = Font::systemFont(16);
    // Widths are measured at two pixels a point, the same scale passed to wrap below.
    auto widthOf = [&](const std::string& s) { return font.measure(s, 2.0).width; };
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    // In the first case the width fits "…not set" exactly, so a greedy wrap would leave "up."
    // alone and the rule hands "set" down. The newline in the second case starts a new paragraph
    // before the same text. The third case has only two words. In the fourth, "b extraordinarily"
    // would not fit the width, so no word is handed down.
    const Case cases[] = {
        {"The social service is not set up.", widthOf("The social service is not set"),
            {"The social service is not", "set up."}},
        {"Tea for two\nThe social service is not set up.", widthOf("The social service is not set"),
            {"Tea for two", "The social service is not", "set up."}},
        {"Hello world", widthOf("world"), {"Hello", "world"}},
        {"a b extraordinarily", widthOf("extraordinarily"), {"a b", "extraordinarily"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = TextDrawing::wrap(c.text, font, c.width, 0, 2.0);
        EXPECT_EQ(lines, c.lines) << c.text;
        // Every line, including a line that took a word from above, must fit the width.
        for (const std::string& line : lines)
            EXPECT_LE(widthOf(line), c.width) << line;
    }
}

TEST_F(DrawingTest, ButtonFallsBackToNormalStateImages)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    auto normal = solidImage(4, 4, 0xff0000ff);
    auto pressed = solidImage(4, 4, 0x0000ffff);
    button->setBackgroundImage(normal);
    // With no image of its own, the highlighted state falls back to the normal one.
    EXPECT_EQ(button->backgroundImageForState(ControlStateHighlighted), normal);
    button->setBackgroundImage(pressed, ControlStateHighlighted);
    button->setHighlighted(true);
    EXPECT_EQ(button->currentBackgroundImage(), pressed);
    // The button is framed at 40 by 40 at the origin so that pixel 20,20 reads its background
    // image.
    button->setFrame(Rect(0, 0, 40, 40));
    window->addSubview(button);
    EXPECT_EQ(window->snapshot()->pixelAt(20, 20), 0x0000ffffu);
    button->setHighlighted(false);
    EXPECT_EQ(window->snapshot()->pixelAt(20, 20), 0xff0000ffu);
    button->setTitle("OK");
    // A title set without a state is what the disabled state also reports.
    EXPECT_EQ(button->titleForState(ControlStateDisabled), "OK");
}

TEST_F(DrawingTest, RoundedCornersAndBorder)
{
    auto box = std::make_shared<View>(Rect(0, 0, 100, 100));
    box->setBackgroundColor(Color::white());
    box->layer().setCornerRadius(20);
    box->layer().setBorderWidth(2);
    box->layer().setBorderColor(Color::rgba8(0, 0, 255));
    window->addSubview(box);
    auto shot = window->snapshot();
    // Pixel 1,1 lies outside the 20-point corner curve, so nothing is drawn there.
    EXPECT_EQ(shot->pixelAt(1, 1), 0x000000ffu); // cut corner
    EXPECT_EQ(shot->pixelAt(50, 50), 0xffffffffu); // inside
    // The top edge at y 0 is part of the 2-point blue border.
    EXPECT_EQ(shot->pixelAt(50, 0), 0x0000ffffu); // border
}

TEST(ImageTest, JpegRoundTripKeepsSizeAndColours)
{
    // A gradient: red rises with x (x times 4, up to 252), green rises with y (y times 8, up to
    // 248), and blue stays at 128.
    std::vector<uint8_t> px(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(y * 64 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 8);
            p[2] = 128;
            p[3] = 255;
        }
    Image original(64, 32, px);
    auto bytes = original.jpegData(0.9);
    ASSERT_GT(bytes.size(), 100u);
    // Every JPEG stream opens with the start-of-image marker 0xFF 0xD8.
    EXPECT_EQ(bytes[0], 0xff);
    EXPECT_EQ(bytes[1], 0xd8);
    auto decoded = Image::fromData(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 64);
    EXPECT_EQ(decoded->pixelHeight(), 32);
    // Samples a sparse grid of pixels, allowing 12 levels per channel for lossy compression.
    for (int y = 2; y < 30; y += 9)
        for (int x = 2; x < 62; x += 13)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(decoded->pixels()[(y * 64 + x) * 4 + c], px[(y * 64 + x) * 4 + c], 12) << x << "," << y;
    // A lower quality must give fewer bytes than 0.9 does.
    EXPECT_LT(original.jpegData(0.1).size(), bytes.size());
}

TEST(ImageTest, MissingOrUndecodableImageIsNone)
{
    EXPECT_EQ(Image::fromFile("/nonexistent/x.png"), nullptr);
    // A folder or a pipe is no picture (a page's <img src="."> names its folder).
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("image-none-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // A named pipe with a picture's name. Opening it for reading waits for a writer, so the test
    // can only finish if fromFile turns it down.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(Image::fromFile(dir.string()), nullptr);
    EXPECT_EQ(Image::fromFile((dir / "pipe.png").string()), nullptr);
    std::filesystem::remove_all(dir);
    // Bytes that are no known image format, and no bytes at all, both give null.
    EXPECT_EQ(Image::fromData({1, 2, 3, 4, 5}), nullptr);
    EXPECT_EQ(Image::fromData({}), nullptr);
    EXPECT_EQ(Image::sizeOf(nullptr).width, 0);
    EXPECT_EQ(Image::sizeOf(nullptr).height, 0);
    // A 0 by 0 image drawn over the whole canvas leaves the canvas at 0.
    Canvas canvas(4, 4);
    canvas.drawImage(Image(0, 0, {}), Rect(0, 0, 4, 4));
    EXPECT_EQ(canvas.pixelAt(1, 1), 0u);
}

TEST(ImageTest, CropResizeAndRetinaVariant)
{
    auto dir = std::filesystem::temp_directory_path() / ("img-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // All bytes start at 255, and the red byte of the second row is zeroed, which makes that row
    // cyan, 0x00ffffff.
    std::vector<uint8_t> px(4 * 2 * 4, 255);
    for (int i = 0; i < 4; ++i)
        px[(4 + i) * 4 + 0] = 0; // second row cyan
    Image img(4, 2, px);
    // The crop rectangle is cut to the image: from 1,1 that leaves 3 by 1 of the cyan row. A
    // rectangle wholly outside the image gives null.
    auto crop = img.cropped(Rect(1, 1, 10, 10));
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->pixelWidth(), 3);
    EXPECT_EQ(crop->pixelHeight(), 1);
    EXPECT_EQ(crop->pixelAt(0, 0), 0x00ffffffu);
    EXPECT_EQ(img.cropped(Rect(10, 10, 2, 2)), nullptr);

    for (auto q : {InterpolationQuality::None, InterpolationQuality::Medium, InterpolationQuality::High}) {
        auto r = img.resized(7, 3, q);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pixelWidth(), 7);
        EXPECT_EQ(r->pixelHeight(), 3);
        // The top row of every resize must stay pure white at column 3, whatever the
        // interpolation.
        EXPECT_EQ(r->pixelAt(3, 0), 0xffffffffu);
    }
    auto half = img.resized(2, 1, InterpolationQuality::High);
    // Shrinking to 2 by 1 blends the white row with the cyan row, so red comes out at about 0x80.
    EXPECT_TRUE(pixelNear(half->pixelAt(0, 0), 0x80ffffffu, 1)); // average of white and cyan

    ASSERT_TRUE(Image(2, 2, std::vector<uint8_t>(16, 255)).writePng((dir / "b.png").string()));
    ASSERT_TRUE(Image(4, 4, std::vector<uint8_t>(64, 255)).writePng((dir / "b@2x.png").string()));
    Screen::configure("phone");
    auto low = Image::fromFile((dir / "b.png").string());
    EXPECT_EQ(low->pixelWidth(), 2);
    EXPECT_DOUBLE_EQ(low->size().width, 2);
    Screen::configure("phone-retina");
    auto high = Image::fromFile((dir / "b.png").string());
    EXPECT_EQ(high->pixelWidth(), 4);
    EXPECT_DOUBLE_EQ(high->scale(), 2);
    EXPECT_DOUBLE_EQ(high->size().width, 2);
    std::filesystem::remove_all(dir);
}

TEST(ImageTest, ImagesDecodeAndComposeOnWorkerThreads)
{
    Image tile(8, 8, std::vector<uint8_t>(256, 200));
    auto bytes = tile.jpegData(0.8);
    std::vector<std::thread> workers;
    std::atomic<int> good{0};
    // Four workers each decode, draw and re-encode 20 times, so all 80 rounds must succeed.
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                auto img = Image::fromData(bytes);
                Canvas canvas(16, 16);
                canvas.drawImage(*img, Rect(0, 0, 16, 16));
                if (img && canvas.makeImage()->jpegData(0.5).size() > 0)
                    ++good;
            }
        });
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(good, 80);
}

} // namespace

namespace {

using SpinnerTest = UiFixture;

TEST_F(SpinnerTest, TurnsWhileAnimatingAndHidesWhenStopped)
{
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
    spinner->setCenter({100, 100});
    window->addSubview(spinner);
    EXPECT_TRUE(spinner->isHidden());
    // Starting the spinner shows it.
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    int before = spinner->step();
    RunLoop::main().runFor(0.25);
    // A quarter second of the run loop must advance exactly three of the twelve steps, wrapping
    // past 11 back to 0.
    EXPECT_EQ(spinner->step(), (before + 3) % 12);
    int lit = 0;
    auto shot = window->snapshot();
    for (int y = 80; y < 120; ++y)
        for (int x = 80; x < 120; ++x)
            lit += shot->pixelAt(x, y) != 0x000000ffu;
    EXPECT_GT(lit, 20);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    int stopped = spinner->step();
    // After stopping, a full second of the run loop must leave the step unchanged.
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(spinner->step(), stopped);
}

// The spinner reads on any background: over white, over the cream of the dog's muzzle and over black, at least four
// of its twelve dots (the leading ones; the trailing ones fade out) each show pixels at 3:1 or more against the
// background, as a control's parts must.
TEST_F(SpinnerTest, ReadsOnLightAndDarkBackgrounds)
{
    // Relative luminance from the red, green and blue bytes of an RGBA word, using the sRGB
    // linearisation and weights of the WCAG contrast ratio.
    auto luminance = [](uint32_t rgba) {
        auto linear = [](uint32_t v) {
            double c = v / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear((rgba >> 24) & 0xff) + 0.7152 * linear((rgba >> 16) & 0xff)
            + 0.0722 * linear((rgba >> 8) & 0xff);
    };
    const struct {
        const char* name;
        Color color;
    } backgrounds[] = {{"white", Color::white()}, {"cream", Color::rgba8(0xf7, 0xe6, 0xc6)}, {"black", Color::black()}};
    for (const auto& b : backgrounds) {
        SCOPED_TRACE(b.name);
        auto ground = std::make_shared<View>(Rect(0, 0, 200, 200));
        ground->setBackgroundColor(b.color);
        window->addSubview(ground);
        auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
        spinner->setCenter({100, 100});
        ground->addSubview(spinner);
        spinner->startAnimating();
        auto shot = window->snapshot();
        // The background is sampled at the corner, away from the spinner.
        double groundLuminance = luminance(shot->pixelAt(2, 2));
        // Pixels that stand out, by the twelfth of the circle they lie in.
        std::vector<int> standingOut(12, 0);
        for (int y = 70; y < 130; ++y)
            for (int x = 70; x < 130; ++x) {
                double l = luminance(shot->pixelAt(x, y));
                // The WCAG contrast ratio, lighter plus 0.05 over darker plus 0.05. For example,
                // white on black gives 1.05 over 0.05, which is 21.
                double ratio = (std::max(l, groundLuminance) + 0.05) / (std::min(l, groundLuminance) + 0.05);
                if (ratio < 3 || (x == 100 && y == 100))
                    continue;
                double angle = std::atan2(y + 0.5 - 100, x + 0.5 - 100);
                // Shifting the angle by pi plus half a sector centres each 30-degree sector on one
                // dot position. For example, -pi gives 0.5, which is sector 0, and 0 gives 6.5,
                // which is sector 6. The mod folds +pi back onto sector 0.
                int sector = int(std::floor((angle + M_PI + M_PI / 12) / (M_PI / 6))) % 12;
                ++standingOut[size_t(sector)];
            }
        // A sector counts as a visible dot when at least four of its pixels reach 3:1.
        int seen = int(std::count_if(standingOut.begin(), standingOut.end(), [](int n) { return n >= 4; }));
        EXPECT_GE(seen, 4) << "dots that stand out";
        spinner->stopAnimating();
        ground->removeFromSuperview();
    }
}

TEST_F(SpinnerTest, WrappedLabelBreaksAtSpaces)
{
    auto lines = TextDrawing::wrap("This video cannot be uploaded because you are not connected", Font::systemFont(16),
        200);
    EXPECT_GT(lines.size(), 2u);
    for (const auto& l : lines)
        EXPECT_LE(Font::systemFont(16).measure(l).width, 200);
    EXPECT_EQ(TextDrawing::wrap("one\ntwo", Font::systemFont(16), 500), (std::vector<std::string>{"one", "two"}));
    // At width 1 each word would need its own line, yet with 2 as the fourth argument only two
    // lines come back.
    EXPECT_EQ(TextDrawing::wrap("a b c d e f", Font::systemFont(16), 1, 2).size(), 2u);
}

// A word wider than the line (an address, a token) is broken, after an address's punctuation where it can,
// and none of it is lost.
TEST_F(SpinnerTest, AWordWiderThanTheLineIsBrokenNotCut)
{
    Font font = Font::systemFont(16);
    for (std::string word :
        {"http://video.test/watch?v=gallery&feature=share", "tknabd07584100e226a747a79024eceff2815"}) {
        // The long word sits between short words, so the wrap must break it across lines rather
        // than drop any of it.
        auto lines = TextDrawing::wrap("Link: " + word + " now", font, 150);
        ASSERT_GT(lines.size(), 2u);
        std::string joined;
        for (const auto& l : lines) {
            EXPECT_LE(font.measure(l).width, 150) << l;
            joined += l;
        }
        EXPECT_EQ(lines.front(), "Link:");
        // Spaces are removed from both sides because the lines lose the spaces they broke at. What
        // remains must spell the input, so no character was cut.
        std::erase(joined, ' ');
        EXPECT_EQ(joined, "Link:" + word + "now");
    }
    // At 220 the address breaks just after its "=".
    EXPECT_EQ(TextDrawing::wrap("http://video.test/watch?v=gallery", font, 220).front(), "http://video.test/watch?v=");
}

} // namespace

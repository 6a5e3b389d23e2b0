/*
 * Exercises WebView and its HtmlDocument engine by loading small pages and checking the rendered
 * pixels, the laid-out sizes, the delegate's navigation requests, scrolling, file access and
 * address resolution. Each fixture test gets a folder under the temp directory, named by process
 * id, holding a red dot.png and a next.html that kTestPage reaches by relative address.
 * showTestPage puts a 300x400 WebView in the fixture's window with the recording delegate attached
 * before the load, so even the initial load is seen. A few tests build their own WebView or
 * HtmlDocument, and one uses only static helpers.
 */
#include "Pixels.h"
#include "UiFixture.h"

#include "Platform/UI/HtmlDocument.h"
#include "Platform/UI/WebView.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace platform;

namespace {

// A page with a heading, a green block, a link and two images (one beside the page, one remote),
// laid out at known places: heading 0..40, block x 20..120 y 40..90, link line 90..120, image at 120.
constexpr const char* kTestPage = R"(<!DOCTYPE html>
<html><head><title>Test page</title><style>body { margin: 0; font-family: sans-serif; }</style></head>
<body>
<h1 style="margin: 0; height: 40px; font-size: 30px; line-height: 40px; color: #000000">Heading</h1>
<div style="margin-left: 20px; width: 100px; height: 50px; background-color: #00ff00"></div>
<p style="margin: 0; height: 30px; line-height: 30px; font-size: 20px"><a href="next.html">Next page</a></p>
<div style="height: 20px"><img src="dot.png" width="10" height="10"><img src="http://127.0.0.1:9/remote.png" width="10" height="10"></div>
</body></html>)";

class WebViewTest : public UiFixture {
protected:
    // The base SetUp runs first so the window and screen exist before any page is built; the page
    // files are written here so they already exist when a test loads kTestPage.
    void SetUp() override
    {
        UiFixture::SetUp();
        // The process id in the name keeps test runs in separate processes from sharing or
        // deleting one another's folder.
        folder = std::filesystem::temp_directory_path() / ("webview-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // A 10x10 opaque red PNG, the one image kTestPage can reach; the draw test looks for red
        // at its place.
        solidImage(10, 10, 0xff0000ffu)->writePng((folder / "dot.png").string());
        // The target of the page's link, loaded only once the delegate allows the navigation.
        std::ofstream(folder / "next.html") << "<p>The next page</p>";
    }
    void TearDown() override
    {
        // Removing the folder before the base TearDown mirrors the order SetUp used to build it.
        std::filesystem::remove_all(folder);
        UiFixture::TearDown();
    }

    std::shared_ptr<WebView> showTestPage()
    {
        auto web = std::make_shared<WebView>(Rect(0, 0, 300, 400));
        // The delegate is attached before loading, so the initial load's request is recorded; the
        // link test expects exactly that one request before any tap.
        web->setDelegate(&delegate);
        window->addSubview(web);
        web->loadHTMLString(kTestPage, folder.string());
        return web;
    }

    // Records every request in arrival order and refuses link navigation unless allow is set;
    // requests of type Other, such as the initial load, always pass so a page can load at all.
    struct Delegate : WebViewDelegate {
        bool shouldStartLoadWithRequest(WebView&, const std::string& url, WebViewNavigationType type) override
        {
            requests.emplace_back(url, type);
            return allow || type == WebViewNavigationType::Other;
        }
        std::vector<std::pair<std::string, WebViewNavigationType>> requests;
        bool allow = false;
    } delegate;
    std::filesystem::path folder;
};

// Tolerance 12 per channel, so slightly blended edge pixels can still count as the block's green.
bool isGreen(uint32_t p) { return pixelNear(p, 0x00ff00ffu, 12); }
// Transparent pixels never count, however dark their colour bytes are, because alpha must exceed
// 128.
bool isDark(uint32_t p) { return alphaOf(p) > 128 && brightnessOf(p) < 200; }

TEST_F(WebViewTest, DrawsTheBlockTheHeadingAndTheLocalImageWhereTheyBelong)
{
    auto web = showTestPage();
    auto page = web->pageImage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pixelWidth(), 300);
    EXPECT_EQ(web->title(), "Test page");
    // 40 heading + 50 block + 30 link line + 20 image row = 140 points, so the layout used exactly
    // the styled heights.
    EXPECT_EQ(web->contentSize().height, 140);

    // The block fills its box and nothing else is green.
    EXPECT_EQ(countPixels(*page, 22, 42, 118, 88, isGreen), 96 * 46);
    // The whole page holds exactly the block's 100x50 green pixels; the inset count above skips a
    // 2-pixel border, 96x46, so blended edges cannot spoil it.
    EXPECT_EQ(countPixels(*page, 0, 0, 300, 140, isGreen), 100 * 50);
    // Dark heading text in the heading's line only, starting at the left edge.
    EXPECT_GT(countPixels(*page, 0, 0, 150, 40, isDark), 200);
    // Below the heading nothing counts as dark, so the link text and the red image must both fall
    // outside isDark.
    EXPECT_EQ(countPixels(*page, 0, 40, 300, 140, isDark), 0);
    // The short heading ends well before x 200, so the right part of its line stays free of dark
    // pixels.
    EXPECT_EQ(countPixels(*page, 200, 0, 300, 40, isDark), 0);
    // The link: blue text on its line.
    EXPECT_GT(countPixels(*page, 0, 90, 150, 120,
                  [](uint32_t p) { return alphaOf(p) > 128 && (p >> 8 & 0xff) > 150 && (p >> 24) < 100; }),
        50);
    // The image beside the page is drawn; the remote one is left out (nothing there, no fetch).
    EXPECT_TRUE(pixelNear(page->pixelAt(5, 125), 0xff0000ffu));
    // Exactly 100 visible pixels in the image row: one 10x10 image, so the remote image adds
    // neither pixels nor a placeholder.
    EXPECT_EQ(countPixels(*page, 0, 120, 300, 140, [](uint32_t p) { return alphaOf(p) > 0; }), 100);
    // A clear background: transparent between things, and the window shows through.
    EXPECT_EQ(alphaOf(page->pixelAt(250, 60)), 0);
    // The page is transparent here, so the window snapshot shows whatever lies behind it, opaque
    // black.
    EXPECT_EQ(window->snapshot()->pixelAt(250, 60), 0x000000ffu);
    // The web view's frame starts at the window origin, so page (60,60), inside the block, is
    // window (60,60).
    EXPECT_TRUE(pixelNear(window->snapshot()->pixelAt(60, 60), 0x00ff00ffu));
}

// Screen::configure runs before the WebView exists, so the view picks up scale 2 when it is made.
TEST_F(WebViewTest, RetinaScreenDrawsTwiceThePixelsAtTheSameLayout)
{
    Screen::configure("phone-retina");
    auto web = std::make_shared<WebView>(Rect(0, 0, 300, 400));
    web->loadHTMLString(kTestPage, folder.string());
    auto page = web->pageImage();
    ASSERT_TRUE(page);
    // 300 points at scale 2 give 600 pixels across, while contentSize below stays in points.
    EXPECT_EQ(page->pixelWidth(), 600);
    EXPECT_EQ(page->scale(), 2);
    EXPECT_EQ(web->contentSize().height, 140);
    // The 100x50 block doubles on both axes: 200x100 green pixels.
    EXPECT_EQ(countPixels(*page, 0, 0, 600, 280, isGreen), 200 * 100);
    // Pixel (40,80) is point (20,40), the block's top left corner.
    EXPECT_TRUE(pixelNear(page->pixelAt(40, 80), 0x00ff00ffu));
}

TEST_F(WebViewTest, LinkTapReachesTheDelegateWithItsAbsoluteAddressAndGoesNowhereUnlessAllowed)
{
    auto web = showTestPage();
    // Only the initial load has been asked so far, with type Other and the base folder's address
    // as its URL.
    ASSERT_EQ(delegate.requests.size(), 1u);
    EXPECT_EQ(delegate.requests[0].second, WebViewNavigationType::Other);
    // weakly_canonical resolves symlinks in the temp path; the expected base must match the
    // address the view reports, and true gives it a trailing slash.
    std::string base = HtmlDocument::fileUrl(std::filesystem::weakly_canonical(folder).string(), true);
    EXPECT_EQ(delegate.requests[0].first, base);

    // Point (20,105) lies on the link line (y 90..120) over the start of the text "Next page".
    tap({20, 105});
    ASSERT_EQ(delegate.requests.size(), 2u);
    // The relative href comes to the delegate already resolved against the base folder.
    EXPECT_EQ(delegate.requests[1].first, base + "next.html");
    EXPECT_EQ(delegate.requests[1].second, WebViewNavigationType::LinkClicked);
    // Refused by the delegate, so the view stays on the original page.
    EXPECT_EQ(web->url(), base);
    // Off the link: nothing asked.
    tap({250, 105});
    // A tap past the link's text on its line and a tap on the block both miss the link, so the
    // request count stays at 2.
    tap({60, 60});
    EXPECT_EQ(delegate.requests.size(), 2u);

    // Allowed: the page beside this one is shown.
    delegate.allow = true;
    tap({20, 105});
    // With allow set, the same tap loads next.html and the view's url follows it.
    EXPECT_EQ(web->url(), base + "next.html");
}

TEST_F(WebViewTest, ScrollsVerticallyByDragAndWheel)
{
    std::string tall = "<body style='margin:0'>";
    // 40 rows of 50 points each make content of 2000 points, five times the 400-point frame.
    for (int i = 0; i < 40; ++i)
        tall += "<div style='height:50px'>Row " + std::to_string(i) + "</div>";
    auto web = std::make_shared<WebView>(Rect(0, 0, 300, 400));
    window->addSubview(web);
    web->loadHTMLString(tall + "</body>", folder.string());
    EXPECT_EQ(web->contentSize().height, 2000);
    window->touchInput().contactDown(1, {100, 300});
    window->touchInput().contactMoved(1, {100, 200});
    window->touchInput().contactMoved(1, {100, 100});
    // The finger moved up 200 points over two moves, so the content offset moves down by the same
    // 200.
    EXPECT_EQ(web->contentOffset().y, 200);
    // Cancelling the contact ends the drag before the wheel is tried.
    window->touchInput().contactCancelled(1);
    window->keyInput().scroll({100, 100}, -2);
    // A wheel delta of -2 scrolls down by two kWheelStep steps from where the drag left off.
    EXPECT_EQ(web->contentOffset().y, 200 + 2 * ScrollView::kWheelStep);
    // Scrolling here is vertical only; neither the drag nor the wheel shifts x.
    EXPECT_EQ(web->contentOffset().x, 0);
}

TEST_F(WebViewTest, OnlyFilesInsideThePageFolderLoad)
{
    // The image is written next to the page folder, not inside it, so only leaving the folder
    // could reach it.
    auto outside = folder.parent_path() / ("outside-" + std::to_string(getpid()) + ".png");
    solidImage(10, 10, 0x0000ffffu)->writePng(outside.string());
    std::string html = "<body style='margin:0'><img src='../" + outside.filename().string()
        + "' width=10 height=10><img src='file://" + outside.string() + "' width=10 height=10>"
        + "<link rel='stylesheet' href='../x.css'></body>";
    HtmlDocument doc(html, folder.string());
    doc.layout(100, 100);
    auto page = doc.render(1);
    // The outside file is removed before any assertion, so a failed ASSERT cannot leave it behind.
    std::filesystem::remove(outside);
    ASSERT_TRUE(page);
    // Not one visible pixel: neither outside image was drawn.
    EXPECT_EQ(countPixels(*page, 0, 0, 100, int(doc.height()), [](uint32_t p) { return alphaOf(p) > 0; }), 0);

    // Without a base folder nothing relative loads at all.
    HtmlDocument bare("<img src='dot.png' width=10 height=10>", "");
    // dot.png here is a bare relative name with an empty base, which must not resolve to any file.
    bare.layout(100, 100);
    auto barePage = bare.render(1);
    // With nothing to draw, render may return no image at all; either that or a fully transparent
    // image passes.
    EXPECT_TRUE(!barePage
        || countPixels(*barePage, 0, 0, 100, barePage->pixelHeight(), [](uint32_t p) { return alphaOf(p) > 0; }) == 0);
}

TEST(HtmlAddressTest, ResolvesLikeABrowser)
{
    const std::string base = "file:///srv/bundle/";
    // Relative paths resolve against the bundle folder, and .. stops at the root, as
    // "../../../../root.png" shows. A leading / means the root, a fragment is kept, and
    // surrounding spaces are trimmed. Addresses that already carry a scheme, in any letter case,
    // come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"next.html", "file:///srv/bundle/next.html"},
        {"./a/../b.html", "file:///srv/bundle/b.html"},
        {"../up.png", "file:///srv/up.png"},
        {"../../../../root.png", "file:///root.png"},
        {"/abs.css", "file:///abs.css"},
        {"#top", "file:///srv/bundle/#top"},
        {"page.html?x=1#y", "file:///srv/bundle/page.html?x=1#y"},
        {"http://example.com/a", "http://example.com/a"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"  spaced.html ", "file:///srv/bundle/spaced.html"},
    };
    for (const auto& [href, expected] : cases)
        EXPECT_EQ(HtmlDocument::resolveUrl(base, href), expected) << href;
    // A scheme-relative href takes only the base's scheme.
    EXPECT_EQ(HtmlDocument::resolveUrl("http://host/dir/page.html", "//cdn/x.png"),
        "http:" + std::string("//cdn/x.png"));
    EXPECT_EQ(HtmlDocument::resolveUrl("http://host/dir/page.html", "img/x.png"), "http://host/dir/img/x.png");
    // A base with no path gets a "/" before the relative part.
    EXPECT_EQ(HtmlDocument::resolveUrl("http://host", "x"), "http://host/x");

    // Space becomes %20 and % becomes %25, and true appends the trailing slash for a folder.
    EXPECT_EQ(HtmlDocument::fileUrl("/a b/c%", true), "file:///a%20b/c%25/");
    // Decoding reverses the percent encoding and drops the query and the fragment.
    EXPECT_EQ(HtmlDocument::pathFromFileUrl("file:///a%20b/c%25/x.png?q#f"), "/a b/c%/x.png");
    EXPECT_EQ(HtmlDocument::pathFromFileUrl("file://localhost/etc/x"), "/etc/x");
    // Another scheme, a file: address without //, a host other than localhost, a bare name and an
    // encoded NUL all give the empty path.
    for (const char* notLocal :
        {"http://h/x", "file:relative", "file://otherhost/x", "about:blank", "x.png", "file:///a%00b"})
        EXPECT_EQ(HtmlDocument::pathFromFileUrl(notLocal), "") << notLocal;
}

// The bundled about page at the two device widths of the about screen's page.
TEST_F(WebViewTest, AboutPageRendersAtBothDeviceSizes)
{
    // TAVRIN_RESOURCES is defined at build time as the bundle folder; the page's relative
    // resources resolve against it.
    std::string folderPath = TAVRIN_RESOURCES;
    std::ifstream in(folderPath + "/about.html");
    ASSERT_TRUE(in);
    // The page is read as bytes so it goes through loadData rather than loadHTMLString.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::tuple<const char*, Rect> devices[] = {{"tablet", Rect(10, 10, 520, 600)},
        {"phone", Rect(20, 20, 280, 440)}, {"phone-retina", Rect(20, 20, 280, 440)}};
    for (const auto& [device, frame] : devices) {
        SCOPED_TRACE(device);
        // Each device is configured before its WebView is made, so the view renders at that
        // device's scale.
        Screen::configure(device);
        auto web = std::make_shared<WebView>(frame);
        web->loadData(bytes, "text/html", "utf-8", folderPath);
        auto page = web->pageImage();
        ASSERT_TRUE(page);
        double scale = Screen::main().scale();
        // For example, phone-retina: 280 points x 2 = 560 pixels.
        EXPECT_EQ(page->pixelWidth(), int(frame.width() * scale));
        EXPECT_EQ(web->title(), "About Tavrin");
        // Every paragraph is there: the page is several screens of text on a phone, one on a tablet.
        double height = web->contentSize().height;
        EXPECT_GT(height, 450);
        EXPECT_LT(height, 2000);
        // The yellow heading at the top, light body text below it, and a transparent background.
        int h = page->pixelHeight(), w = page->pixelWidth();
        // OR-ing in 0xff sets the alpha byte to 255, so pixelNear compares colour alone after
        // alphaOf has checked opacity.
        auto yellow = [](uint32_t p) { return alphaOf(p) > 200 && pixelNear(p | 0xff, 0xffd86bffu, 40); };
        auto light = [](uint32_t p) { return alphaOf(p) > 200 && pixelNear(p | 0xff, 0xf4efe3ffu, 30); };
        // The yellow is looked for only in the first 40 points, scaled to pixels.
        EXPECT_GT(countPixels(*page, 0, 0, w, int(40 * scale), yellow), 100);
        EXPECT_GT(countPixels(*page, 0, int(60 * scale), w, h, light), 2000);
        // The right edge at mid-height is transparent, so the page paints no background.
        EXPECT_EQ(alphaOf(page->pixelAt(w - 1, h / 2)), 0);
        EXPECT_EQ(countPixels(*page, 0, 0, w, h, [](uint32_t p) { return alphaOf(p) > 0 && brightnessOf(p) < 200; }),
            0);
        // No text runs past the right margin.
        EXPECT_EQ(countPixels(*page, w - 2, 0, w, h, [](uint32_t p) { return alphaOf(p) > 0; }), 0);
    }
}

} // namespace

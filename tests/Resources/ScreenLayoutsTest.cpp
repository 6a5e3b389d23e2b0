// The layouts of the screens built in place of their nibs: each file loads through the scene layout
// reader, holds every element its screen reaches, keeps each element inside its view and on the screen,
// and names only images that exist at the size of their frame.
#include "BundlePixels.h"

#include "Classes/Scenes/SceneLayout.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextDrawing.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kBundle = TAVRIN_RESOURCES;

struct Screen {
    const char* phoneNib;
    const char* tabletNib;
    int tabletWidth, tabletHeight; // phones: 320 x 480
    std::vector<std::string> zones, buttons;
};

const std::vector<Screen> kScreens = {
    {"PellPurchase", "PellPurchaseIpad", 768, 1024, {"backgroundImageView", "activityIndicator", "lblTitle"},
        {"btnExit"}},
    {"AppCircleOfferView", "AppCircleOfferViewIpad", 768, 1024,
        {"offerIcon", "offerLblTitle", "offerDescription", "downloadAndBuyTextView", "offeredItemsImageView",
            "offeredItem"},
        {"btnClose", "btnRefresh", "offerBtn"}},
    {"AppsGridController", "AppsGridControllerIpad", 540, 620, {"imgBackImage", "lblTitle", "tableView"}, {"btnClose"}},
    {"VellmarkNews", "VellmarkNewsIpadModal", 540, 620, {"lblTitle", "txtDescription", "segClose", "segGetIt"},
        {"btnUrl"}},
    {"ShareMainView", "ShareMainViewIpad", 540, 620,
        {"backgroundImage", "convertingVideoView", "convertingVideoView/progressViewConvert",
            "convertingVideoView/labelConvertingVideo", "youtubeupload", "youtubeupload/usernameView",
            "youtubeupload/passwordView", "youtubeupload/titleView", "youtubeupload/descriptionView",
            "youtubeupload/labelUsername", "youtubeupload/labelPassword", "youtubeupload/labelTitle",
            "youtubeupload/labelDescription", "youtubeupload/labelProgress", "youTubeUploadProgress",
            "youTubeUploadProgress/progressView", "youTubeUploadProgress/labelUpload", "uploadYouTubeFinished",
            "uploadYouTubeFinished/labelUploadFinished", "facebookBeforeUploadView",
            "facebookBeforeUploadView/titleView", "facebookBeforeUploadView/labelTitle",
            "facebookBeforeUploadView/descriptionView", "facebookBeforeUploadView/labelDescription",
            "facebookBackground", "facebookBackground/progressViewFacebookUpload",
            "facebookBackground/facebookProgressLabel", "facebookUploadFinished", "facebookUploadFinished/labelTitle"},
        {"youtubeupload/shareButton", "youtubeupload/closeButton", "youtubeupload/hideKeyboardButton",
            "youTubeUploadProgress/buttonStopUploading", "uploadYouTubeFinished/buttonPostToFacebook",
            "uploadYouTubeFinished/buttonSendViaEmail", "uploadYouTubeFinished/buttonClose",
            "facebookBeforeUploadView/shareButton", "facebookBeforeUploadView/closeButton",
            "facebookBeforeUploadView/hideKeyboardButton", "facebookBackground/facebookCancelUploadButton",
            "facebookUploadFinished/buttonSendViaEmail", "facebookUploadFinished/buttonClose"}},
};

json readLayout(const std::string& nib)
{
    std::ifstream f(kBundle / "Layout" / (nib + ".json"));
    return json::parse(f, nullptr, false);
}

std::vector<double> frameOf(const json& entry)
{
    return (entry.is_array() ? entry : entry["frame"]).get<std::vector<double>>();
}

// The tablet grid's background shows the room behind its sheet: it covers the whole screen, reaching past the
// sheet, which clips it (checked on its own below).
bool standsForTheRoomBehind(const std::string& nib, const std::string& key)
{
    return nib == "AppsGridControllerIpad" && key == "imgBackImage";
}

// Every element's frame with the size of the view it lies in.
void expectInsideParents(const std::string& nib, const json& layout, double screenW, double screenH)
{
    for (const char* section : {"zones", "buttons", "images"}) {
        if (!layout.contains(section))
            continue;
        for (const auto& [key, entry] : layout[section].items()) {
            if (standsForTheRoomBehind(nib, key))
                continue;
            std::vector<double> f = frameOf(entry);
            ASSERT_EQ(f.size(), 4u) << key;
            double w = screenW, h = screenH;
            if (size_t slash = key.find('/'); slash != std::string::npos) {
                std::string parent = key.substr(0, slash);
                ASSERT_TRUE(layout["zones"].contains(parent)) << key;
                std::vector<double> p = frameOf(layout["zones"][parent]);
                w = p[2];
                h = p[3];
            }
            EXPECT_GT(f[2], 0) << key;
            EXPECT_GT(f[3], 0) << key;
            EXPECT_GE(f[0], 0) << key;
            EXPECT_GE(f[1], 0) << key;
            EXPECT_LE(f[0] + f[2], w) << key;
            EXPECT_LE(f[1] + f[3], h) << key;
        }
    }
}

std::pair<int, int> pngPixelSize(const std::string& name)
{
    Pixels p = decodePixels(kBundle / name);
    return {p.width, p.height};
}

// Images named by buttons and image views exist at the size of their frame (phones also at twice it).
void expectImagesFitTheirFrames(const json& layout, bool phone)
{
    for (const char* section : {"buttons", "images"}) {
        if (!layout.contains(section))
            continue;
        for (const auto& [key, entry] : layout[section].items()) {
            if (!entry.contains("image"))
                continue;
            std::string image = entry["image"];
            std::vector<double> f = frameOf(entry);
            EXPECT_EQ(pngPixelSize(image), std::make_pair(int(f[2]), int(f[3]))) << key << ": " << image;
            if (phone) {
                std::string retina = image.substr(0, image.size() - 4) + "@2x.png";
                EXPECT_EQ(pngPixelSize(retina), std::make_pair(int(f[2] * 2), int(f[3] * 2))) << key << ": " << retina;
            }
        }
    }
}

TEST(ScreenLayouts, EveryScreenHasALayoutPerDeviceKindWithAllItsElements)
{
    for (const Screen& s : kScreens)
        for (bool phone : {true, false}) {
            std::string nib = phone ? s.phoneNib : s.tabletNib;
            SCOPED_TRACE(nib);
            json layout = readLayout(nib);
            ASSERT_TRUE(layout.is_object());
            EXPECT_EQ(layout["device"], phone ? "phone" : "tablet");
            std::vector<int> screen = layout["screen"];
            int w = phone ? 320 : s.tabletWidth, h = phone ? 480 : s.tabletHeight;
            EXPECT_EQ(screen, (std::vector<int>{w, h}));
            SceneLayout read = SceneLayout::fromFile((kBundle / "Layout" / (nib + ".json")).string());
            for (const std::string& z : s.zones)
                EXPECT_TRUE(read.zone(z).has_value()) << z;
            for (const std::string& b : s.buttons)
                EXPECT_TRUE(read.button(b).has_value()) << b;
            expectInsideParents(nib, layout, w, h);
            expectImagesFitTheirFrames(layout, phone);
        }
}

TEST(ScreenLayouts, PhoneAndTabletLayoutsNameTheSameElements)
{
    for (const Screen& s : kScreens) {
        json phone = readLayout(s.phoneNib), tablet = readLayout(s.tabletNib);
        for (const char* section : {"zones", "buttons", "images"}) {
            std::vector<std::string> a, b;
            if (phone.contains(section))
                for (const auto& [key, v] : phone[section].items())
                    a.push_back(key);
            if (tablet.contains(section))
                for (const auto& [key, v] : tablet[section].items())
                    b.push_back(key);
            EXPECT_EQ(a, b) << s.phoneNib << " " << section;
        }
    }
}

// On a tablet the grid is a 540 x 620 sheet in the middle of the 768 x 1024 screen: its background is the
// scene's full-screen frame placed where the room stands behind the sheet, not the frame shrunk into the
// sheet. On a phone the grid is the whole screen and so is its background.
TEST(ScreenLayouts, TheGridsBackgroundLinesUpWithTheRoomBehindIt)
{
    const double sheetX = (768 - 540) / 2.0, sheetY = (1024 - 620) / 2.0;
    std::vector<double> tablet = frameOf(readLayout("AppsGridControllerIpad")["zones"]["imgBackImage"]);
    ASSERT_EQ(tablet.size(), 4u);
    EXPECT_EQ((std::vector<double>{tablet[0] + sheetX, tablet[1] + sheetY, tablet[2], tablet[3]}),
        (std::vector<double>{0, 0, 768, 1024}));
    EXPECT_EQ(frameOf(readLayout("AppsGridController")["zones"]["imgBackImage"]),
        (std::vector<double>{0, 0, 320, 480}));
}

TEST(ScreenLayouts, TheNewsImageHasItsFixedFrame)
{
    EXPECT_EQ(frameOf(readLayout("VellmarkNewsIpadModal")["buttons"]["btnUrl"]),
        (std::vector<double>{49, 42, 194, 194}));
    EXPECT_EQ(frameOf(readLayout("VellmarkNews")["buttons"]["btnUrl"]), (std::vector<double>{26, 24, 194, 194}));
}

} // namespace

namespace {

// The device kinds, by how they draw text: glyphs are whole pixels, so widths differ a little by scale.
struct Kind {
    const char* name;
    bool tablet;
    double scale;
};
const Kind kKinds[] = {{"tablet", true, 1}, {"phone", false, 1}, {"phone-retina", false, 2}};

struct Face {
    double tablet, phone;
    bool bold;
    platform::Font on(const Kind& kind) const
    {
        double size = kind.tablet ? tablet : phone;
        return bold ? platform::Font::boldSystemFont(size) : platform::Font::systemFont(size);
    }
};

double widthOf(const std::string& text, const platform::Font& font, const Kind& kind)
{
    return font.measure(text, kind.scale).width;
}

// A button's title keeps a quarter of the button's height clear on each side (the pill's round ends).
void expectButtonTitleFits(const std::string& where, const std::string& title, const platform::Font& font,
    const platform::Rect& frame, const Kind& kind)
{
    double room = frame.width() - frame.height() / 2;
    EXPECT_LE(widthOf(title, font, kind), room)
        << kind.name << " " << where << ": \"" << title << "\" at " << font.pointSize() << " in " << frame.width();
}

// A label's text fits its frame: one line (at the font it may shrink to), or wrapped within its height.
void expectLabelTextFits(const std::string& where, const std::string& text, const platform::Font& font, int lines,
    const platform::Rect& frame, const Kind& kind, double minimumSize = 0)
{
    if (lines == 1) {
        platform::Font fitted = font;
        while (widthOf(text, fitted, kind) > frame.width() && fitted.pointSize() - 1 >= minimumSize && minimumSize > 0)
            fitted = fitted.isBold() ? platform::Font::boldSystemFont(fitted.pointSize() - 1)
                                     : platform::Font::systemFont(fitted.pointSize() - 1);
        EXPECT_LE(widthOf(text, fitted, kind), frame.width())
            << kind.name << " " << where << ": \"" << text << "\" at " << fitted.pointSize() << " in " << frame.width();
        EXPECT_LE(font.measure(text).height, frame.height() + 4) << kind.name << " " << where;
        return;
    }
    std::vector<std::string> wrapped = platform::TextDrawing::wrap(text, font, frame.width(), 0, kind.scale);
    if (lines > 0) {
        EXPECT_LE(int(wrapped.size()), lines) << kind.name << " " << where << ": \"" << text << "\"";
    }
    for (const std::string& line : wrapped)
        EXPECT_LE(widthOf(line, font, kind), frame.width()) << kind.name << " " << where << ": \"" << line << "\"";
    EXPECT_LE(double(wrapped.size()) * font.measure("").height, frame.height() + 4)
        << kind.name << " " << where << ": \"" << text << "\" in " << wrapped.size() << " lines";
}

std::string nibOf(const std::string& phoneNib, const Kind& kind)
{
    for (const Screen& s : kScreens)
        if (phoneNib == s.phoneNib)
            return kind.tablet ? s.tabletNib : s.phoneNib;
    return phoneNib;
}

platform::Rect rectOf(const json& layout, const std::string& key)
{
    const json& entry = layout["zones"].contains(key) ? layout["zones"][key] : layout["buttons"][key];
    std::vector<double> f = frameOf(entry);
    return platform::Rect(f[0], f[1], f[2], f[3]);
}

// The fonts the screens draw their layout buttons' titles in.
const std::map<std::string, Face> kButtonFaces = {
    {"ShareMainView", {20, 15, true}},
    {"AppsGridController", {15, 15, true}},
    {"AppCircleOfferView", {24, 17, true}},
};

// Texts the screens set in code, in the elements of their layouts, at the fonts they use.
struct CodeText {
    const char* phoneNib;
    const char* key;
    const char* text;
    Face face;
    int lines; // 0: as many as it takes
    double minimumSize = 0; // a label that shrinks to fit, down to this size
};
const CodeText kCodeTexts[] = {
    {"ShareMainView", "convertingVideoView/labelConvertingVideo", "Converting video...", {24, 18, true}, 1},
    {"ShareMainView", "youtubeupload/labelUsername", "Username:", {22, 16, true}, 1},
    {"ShareMainView", "youtubeupload/labelPassword", "Password:", {22, 16, true}, 1},
    {"ShareMainView", "youtubeupload/labelTitle", "Title:", {22, 16, true}, 1},
    {"ShareMainView", "youtubeupload/labelDescription", "Description:", {22, 16, true}, 1},
    {"ShareMainView", "youTubeUploadProgress/labelUpload", "Uploading video...", {22, 16, true}, 1},
    {"ShareMainView", "uploadYouTubeFinished/labelUploadFinished", "Your video was uploaded to YouTube.",
        {22, 16, true}, 0},
    {"ShareMainView", "facebookBeforeUploadView/labelTitle", "Title:", {22, 16, true}, 1},
    {"ShareMainView", "facebookBeforeUploadView/labelDescription", "Add your comment:", {22, 16, true}, 1},
    {"ShareMainView", "facebookBackground/facebookProgressLabel", "Working...", {22, 16, true}, 1},
    {"ShareMainView", "facebookBackground/facebookProgressLabel", "Checking user upload limit...", {22, 16, true}, 1},
    {"ShareMainView", "facebookBackground/facebookProgressLabel", "Uploading video...", {22, 16, true}, 1},
    {"ShareMainView", "facebookUploadFinished/labelTitle", "Your video was uploaded to Facebook.", {22, 16, true}, 0},
    {"AppsGridController", "lblTitle", "Chumly Collection", {26, 17, true}, 1},
    {"PellPurchase", "lblTitle", "Just a moment...", {28, 17, true}, 1},
    {"PellPurchase", "lblTitle", "Purchase in progress", {28, 17, true}, 1},
    {"AppCircleOfferView", "downloadAndBuyTextView", "Download and launch the app to get:", {26, 14, true}, 2},
};

} // namespace

// Every titled button of every screen's layout, and every text the screens set in code, fits its frame at its
// font on each device kind: a longer text would end in an ellipsis.
TEST(ScreenLayouts, EveryTitleFitsItsFrameOnEveryDeviceKind)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        for (const auto& [phoneNib, face] : kButtonFaces) {
            json layout = readLayout(nibOf(phoneNib, kind));
            ASSERT_TRUE(layout.is_object()) << phoneNib;
            for (const auto& [key, entry] : layout["buttons"].items()) {
                if (!entry.contains("title"))
                    continue;
                expectButtonTitleFits(phoneNib + " " + key, entry["title"], face.on(kind), rectOf(layout, key), kind);
            }
        }
        for (const CodeText& t : kCodeTexts) {
            json layout = readLayout(nibOf(t.phoneNib, kind));
            ASSERT_TRUE(layout["zones"].contains(t.key) || layout["buttons"].contains(t.key)) << t.key;
            expectLabelTextFits(std::string(t.phoneNib) + " " + t.key, t.text, t.face.on(kind), t.lines,
                rectOf(layout, t.key), kind, t.minimumSize);
        }
    }
}

// The mail composer lays itself out in code: its title, bar buttons and captions fit on the phone's full
// screen and in the tablet's form sheet, with a caption clear of its value.
TEST(ScreenLayouts, TheMailComposersTextsFit)
{
    platform::Paths::setResources(kBundle.string());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        platform::Screen::configure(kind.name);
        auto composer = std::make_shared<platform::MailComposeViewController>();
        composer->setSubject("Tavrin video");
        composer->addAttachmentData(std::vector<uint8_t>(2048, 1), "video/mp4", "Tavrin.mp4");
        std::shared_ptr<platform::View> root = composer->view();
        root->setFrame(kind.tablet ? platform::Rect(0, 0, 540, 620) : platform::Rect(0, 0, 320, 480));
        int texts = 0;
        std::vector<platform::Rect> captions, values;
        for (const std::shared_ptr<platform::View>& child : root->subviews()) {
            if (child->isHidden())
                continue;
            if (auto* label = dynamic_cast<platform::Label*>(child.get()); label && !label->text().empty()) {
                ++texts;
                std::string text = label->text();
                if (text == "To:" || text == "Subject:" || text == "Attachment:")
                    captions.push_back(label->frame());
                else if (label->numberOfLines() == 1 && text != "New Message")
                    values.push_back(label->frame());
                if (label->numberOfLines() == 1)
                    expectLabelTextFits("composer", text, label->font(), 1, label->frame(), kind);
            } else if (auto* button = dynamic_cast<platform::Button*>(child.get());
                       button && !button->currentTitle().empty()) {
                ++texts;
                EXPECT_LE(widthOf(button->currentTitle(), button->titleFont(), kind), button->frame().width())
                    << "\"" << button->currentTitle() << "\"";
            }
        }
        EXPECT_GE(texts, 6) << "title, two buttons, three captions";
        for (const platform::Rect& caption : captions)
            for (const platform::Rect& value : values)
                if (caption.minY() == value.minY()) {
                    EXPECT_GE(value.minX() - caption.maxX(), 4) << "a caption runs into its value";
                }
    }
}

// After an upload the rate dialog comes up over the finished view: it leaves that view's text and every one of
// its buttons ("Post to Facebook", "Send via email", "Close") free, on each device kind.
TEST(ScreenLayouts, TheRateDialogLeavesTheFinishedViewsButtonsFree)
{
    platform::Paths::setResources(kBundle.string());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        platform::Screen::configure(kind.name);
        auto window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        auto alert = std::make_shared<platform::AlertView>("Like This App?", "Please rate it in the App Store!",
            nullptr, "No Thanks", std::vector<std::string>{"Rate It!"});
        alert->show();
        std::shared_ptr<platform::Button> button = alert->buttonViewAtIndex(0);
        ASSERT_TRUE(button && button->superview());
        const platform::View* panel = button->superview();
        platform::Point from = panel->convertPointToWindow({0, 0});
        platform::Point to = panel->convertPointToWindow({panel->bounds().width(), panel->bounds().height()});
        platform::Rect dialog(from.x, from.y, to.x - from.x, to.y - from.y);
        ASSERT_GT(dialog.width(), 100);
        // The share screen is a 540 x 620 form sheet centred on a tablet, the whole screen on a phone.
        platform::Point sheet = kind.tablet ? platform::Point{114, 202} : platform::Point{0, 0};
        json layout = readLayout(nibOf("ShareMainView", kind));
        for (const char* view : {"uploadYouTubeFinished", "facebookUploadFinished"}) {
            platform::Rect origin = rectOf(layout, view);
            int elements = 0;
            for (const char* section : {"zones", "buttons"})
                for (const auto& [key, entry] : layout[section].items()) {
                    if (key.rfind(std::string(view) + "/", 0) != 0)
                        continue;
                    ++elements;
                    platform::Rect r = rectOf(layout, key);
                    platform::Rect onScreen(sheet.x + origin.minX() + r.minX(), sheet.y + origin.minY() + r.minY(),
                        r.width(), r.height());
                    EXPECT_FALSE(onScreen.intersects(dialog)) << key;
                }
            EXPECT_GE(elements, 3) << view;
        }
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

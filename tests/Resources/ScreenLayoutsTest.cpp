// The layouts of the screens built in place of their nibs: each file loads through the scene layout
// reader, holds every element its screen reaches, keeps each element inside its view and on the screen,
// and names only images that exist at the size of their frame.
#include "BundlePixels.h"

#include "Classes/Scenes/SceneLayout.h"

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
    {"PellPurchase", "PellPurchaseIpad", 768, 1024, {"backgroundImageView", "activityIndicator", "lblTitle"}, {"btnExit"}},
    {"AppCircleOfferView",
     "AppCircleOfferViewIpad",
     768,
     1024,
     {"offerIcon", "offerLblTitle", "offerDescription", "downloadAndBuyTextView", "offeredItemsImageView", "offeredItem"},
     {"btnClose", "btnRefresh", "offerBtn"}},
    {"AppsGridController", "AppsGridControllerIpad", 540, 620, {"imgBackImage", "lblTitle", "tableView"}, {"btnClose"}},
    {"VellmarkNews", "VellmarkNewsIpadModal", 540, 620, {"lblTitle", "txtDescription", "segClose", "segGetIt"}, {"btnUrl"}},
    {"ShareMainView",
     "ShareMainViewIpad",
     540,
     620,
     {"backgroundImage", "convertingVideoView", "convertingVideoView/progressViewConvert",
      "convertingVideoView/labelConvertingVideo", "youtubeupload", "youtubeupload/usernameView",
      "youtubeupload/passwordView", "youtubeupload/titleView", "youtubeupload/descriptionView",
      "youtubeupload/labelUsername", "youtubeupload/labelPassword", "youtubeupload/labelTitle",
      "youtubeupload/labelDescription", "youtubeupload/labelProgress", "youTubeUploadProgress",
      "youTubeUploadProgress/progressView", "youTubeUploadProgress/labelUpload", "uploadYouTubeFinished",
      "uploadYouTubeFinished/labelUploadFinished", "facebookBeforeUploadView", "facebookBeforeUploadView/titleView",
      "facebookBeforeUploadView/descriptionView", "facebookBeforeUploadView/labelDescription", "facebookBackground",
      "facebookBackground/progressViewFacebookUpload", "facebookBackground/facebookProgressLabel",
      "facebookUploadFinished", "facebookUploadFinished/labelTitle"},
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

std::vector<double> frameOf(const json& entry) { return (entry.is_array() ? entry : entry["frame"]).get<std::vector<double>>(); }

// Every element's frame with the size of the view it lies in.
void expectInsideParents(const json& layout, double screenW, double screenH)
{
    for (const char* section : {"zones", "buttons", "images"}) {
        if (!layout.contains(section))
            continue;
        for (const auto& [key, entry] : layout[section].items()) {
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
            expectInsideParents(layout, w, h);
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

TEST(ScreenLayouts, TheNewsImageHasItsFixedFrame)
{
    EXPECT_EQ(frameOf(readLayout("VellmarkNewsIpadModal")["buttons"]["btnUrl"]), (std::vector<double>{49, 42, 194, 194}));
    EXPECT_EQ(frameOf(readLayout("VellmarkNews")["buttons"]["btnUrl"]), (std::vector<double>{26, 24, 194, 194}));
}

} // namespace

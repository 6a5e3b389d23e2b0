#include "ScreenLayouts.h"

#include <fstream>
#include <map>

namespace fs = std::filesystem;
using nlohmann::json;

namespace screens {

namespace {

// Builds one layout; the device kind decides the image names and sizes of the shared controls.
class Builder {
public:
    Builder(std::string nib, bool tablet, double w, double h)
        : tablet_(tablet)
    {
        l_ = {std::move(nib), tablet ? "tablet" : "phone", w, h, {}, {}, {}};
    }
    Builder& zone(const std::string& key, Rect r)
    {
        l_.zones.push_back({key, r, "", ""});
        return *this;
    }
    Builder& button(const std::string& key, Rect r, const std::string& image = "", const std::string& title = "")
    {
        l_.buttons.push_back({key, r, image, title});
        return *this;
    }
    Builder& image(const std::string& key, Rect r, const std::string& image)
    {
        l_.images.push_back({key, r, image, ""});
        return *this;
    }
    // A text button on the narrow pill image, its origin given; the size is the pill's.
    Builder& textButton(const std::string& key, double x, double y, const std::string& title)
    {
        Rect s = tablet_ ? kFormButtonTablet : kFormButtonPhone;
        return button(key, {x, y, s.w, s.h}, tablet_ ? "formButtonIpad.png" : "formButton.png", title);
    }
    // The same on the wide pill.
    Builder& wideButton(const std::string& key, double x, double y, const std::string& title)
    {
        Rect s = tablet_ ? kWideButtonTablet : kWideButtonPhone;
        return button(key, {x, y, s.w, s.h}, tablet_ ? "formButtonWideIpad.png" : "formButtonWide.png", title);
    }
    // The round close button in the top right corner of a screen w wide.
    Builder& closeButton(const std::string& key, double w)
    {
        return tablet_ ? button(key, {w - 50, 10, 40, 40}, "XIpad.png") : button(key, {w - 35, 5, 30, 30}, "X.png");
    }
    ScreenLayout done() { return l_; }

private:
    bool tablet_;
    ScreenLayout l_;
};

// The purchase screen (modal, full screen). Its buy buttons are made and stacked by the screen itself; the
// layout holds the backdrop, the status line under the spinner and the exit button.
ScreenLayout purchase(bool tablet)
{
    Builder b(tablet ? "PellPurchaseIpad" : "PellPurchase", tablet, tablet ? 768 : 320, tablet ? 1024 : 480);
    if (tablet)
        b.zone("backgroundImageView", {0, 0, 768, 1024})
            .zone("activityIndicator", {365, 470, 37, 37})
            .zone("lblTitle", {134, 520, 500, 44});
    else
        b.zone("backgroundImageView", {0, 0, 320, 480})
            .zone("activityIndicator", {141, 200, 37, 37})
            .zone("lblTitle", {20, 245, 280, 30});
    return b.closeButton("btnExit", tablet ? 768 : 320).done();
}

// The offer screen (modal, full screen): the offer's icon and title, the install and refresh buttons, and
// the reward shown either as one item (offer mode) or as a pack on its panel (pack mode).
ScreenLayout offer(bool tablet)
{
    Builder b(tablet ? "AppCircleOfferViewIpad" : "AppCircleOfferView", tablet, tablet ? 768 : 320,
        tablet ? 1024 : 480);
    if (tablet) {
        // The offer, what it earns and the install button stand as one block in the middle of the panel,
        // evenly apart.
        b.image("background", kOfferPanelTablet, "offerBackIpad.png")
            .image("offeredItemCard", kOfferRewardCardTablet, "offerRewardCardIpad.png")
            .zone("offerIcon", {60, 199, 114, 114})
            .zone("offerLblTitle", {196, 199, 460, 114})
            .zone("offerDescription", {60, 323, 648, 40})
            .zone("downloadAndBuyTextView", {84, 389, kOfferGoodsTablet.w, 100})
            .zone("offeredItemsImageView", {84, 389, kOfferGoodsTablet.w, kOfferGoodsTablet.h})
            .zone("offeredItem", {420, 509, 88, 132})
            .button("btnRefresh", {672, 232, kRefreshTablet, kRefreshTablet}, "refreshIpad.png")
            .textButton("offerBtn", 304, 769, "Install");
    } else {
        b.image("background", kNewsPanelPhone, "dialogBack.png")
            .image("offeredItemCard", kOfferRewardCardPhone, "offerRewardCard.png")
            .zone("offerIcon", {20, 50, 57, 57})
            .zone("offerLblTitle", {88, 50, 170, 57})
            .zone("offerDescription", {20, 115, 280, 60})
            .zone("downloadAndBuyTextView", {22, 190, kOfferGoodsPhone.w, 50})
            .zone("offeredItemsImageView", {22, 190, kOfferGoodsPhone.w, kOfferGoodsPhone.h})
            .zone("offeredItem", {175, 238, 44, 66})
            .button("btnRefresh", {264, 62, kRefreshPhone, kRefreshPhone}, "refresh.png")
            .textButton("offerBtn", (320 - kFormButtonPhone.w) / 2, 400, "Install");
    }
    return b.closeButton("btnClose", tablet ? 768 : 320).done();
}

// The apps grid (tablet: a 540 x 620 form sheet; phone: full screen): title, Close and the table of icons
// over the scene's start image. On a tablet that image is the whole screen's frame placed where the room
// stands behind the sheet (which sits in the middle of the screen and clips it), so the sheet reads as a
// darkened window on the same room.
ScreenLayout appsGrid(bool tablet)
{
    Builder b(tablet ? "AppsGridControllerIpad" : "AppsGridController", tablet, tablet ? 540 : 320, tablet ? 620 : 480);
    if (tablet)
        b.zone("imgBackImage", {-(768 - 540) / 2, -(1024 - 620) / 2, 768, 1024})
            .zone("lblTitle", {20, 12, 340, 56})
            .zone("tableView", {0, 76, 540, 544})
            .textButton("btnClose", 364, 12, "Close");
    else
        b.zone("imgBackImage", {0, 0, 320, 480})
            .zone("lblTitle", {10, 5, 200, 44})
            .zone("tableView", {0, 52, 320, 428})
            .textButton("btnClose", 312 - kFormButtonPhone.w, 5, "Close");
    return b.done();
}

// The news dialog (tablet: a 540 x 620 form sheet with a clear background; phone: a view over the scene).
// The image button's frame is fixed; the segmented controls hold one segment each.
ScreenLayout news(bool tablet)
{
    Builder b(tablet ? "VellmarkNewsIpadModal" : "VellmarkNews", tablet, tablet ? 540 : 320, tablet ? 620 : 480);
    if (tablet)
        b.image("background", kNewsPanelTablet, "dialogBackIpad.png")
            .button("btnUrl", {49, 42, 194, 194})
            .zone("lblTitle", {260, 42, 240, 90})
            .zone("txtDescription", {49, 256, 442, 250})
            .zone("segClose", {49, 536, 200, 44})
            .zone("segGetIt", {291, 536, 200, 44});
    else
        b.image("background", kNewsPanelPhone, "dialogBack.png")
            .button("btnUrl", {26, 24, 194, 194})
            .zone("lblTitle", {26, 226, 268, 44})
            .zone("txtDescription", {26, 274, 268, 128})
            .zone("segClose", {26, 414, 124, 40})
            .zone("segGetIt", {170, 414, 124, 40});
    return b.done();
}

// The share screen (tablet: a 540 x 620 form sheet on the dialogs' panel; phone: full screen over the frame
// backdrop) with its forms, progress and finished views, each on an opaque panel. Forms reach the screen's
// bottom (the comment form begins lower: it has only two fields); on phones they slide up while a lower field is
// edited, so the title and description fields sit where 50 and 190 points (video form) or 30 and 170 points (comment
// form) of sliding bring them above the keyboard. Every field has its caption above it. The finished views keep their
// text above and their buttons below the middle of the screen, where the rate dialog comes up between them.
ScreenLayout share(bool tablet)
{
    Builder b(tablet ? "ShareMainViewIpad" : "ShareMainView", tablet, tablet ? 540 : 320, tablet ? 620 : 480);
    if (tablet) {
        const double fw = 500, x0 = 30, w = 440, bx1 = 30, bx2 = 310, by = 496;
        b.zone("backgroundImage", {0, 0, 540, 620})
            .zone("convertingVideoView", {70, 250, 400, 120})
            .zone("convertingVideoView/labelConvertingVideo", {10, 16, 380, 34})
            .zone("convertingVideoView/progressViewConvert", {20, 76, 360, 10})
            .zone("youtubeupload", {20, 20, fw, 580})
            .button("youtubeupload/hideKeyboardButton", {0, 0, fw, 580})
            .zone("youtubeupload/labelUsername", {x0, 24, w, 24})
            .zone("youtubeupload/usernameView", {x0, 52, w, 36})
            .zone("youtubeupload/labelPassword", {x0, 100, w, 24})
            .zone("youtubeupload/passwordView", {x0, 128, w, 36})
            .zone("youtubeupload/labelTitle", {x0, 176, w, 24})
            .zone("youtubeupload/titleView", {x0, 204, w, 36})
            .zone("youtubeupload/labelDescription", {x0, 252, w, 24})
            .zone("youtubeupload/descriptionView", {x0, 280, w, 160})
            .zone("youtubeupload/labelProgress", {x0, 452, w, 24})
            .wideButton("youtubeupload/shareButton", bx1, by, "Upload to YouTube")
            .textButton("youtubeupload/closeButton", bx2, by, "Close")
            .zone("youTubeUploadProgress", {70, 215, 400, 190})
            .zone("youTubeUploadProgress/labelUpload", {10, 20, 380, 34})
            .zone("youTubeUploadProgress/progressView", {20, 76, 360, 10})
            .wideButton("youTubeUploadProgress/buttonStopUploading", 70, 110, "Cancel upload")
            .zone("uploadYouTubeFinished", {40, 20, 460, 580})
            .zone("uploadYouTubeFinished/labelUploadFinished", {20, 110, 420, 90})
            .wideButton("uploadYouTubeFinished/buttonPostToFacebook", 100, 380, "Post to Facebook")
            .wideButton("uploadYouTubeFinished/buttonSendViaEmail", 100, 446, "Send via email")
            .wideButton("uploadYouTubeFinished/buttonClose", 100, 512, "Close")
            .zone("facebookBeforeUploadView", {20, 20, fw, 580})
            .button("facebookBeforeUploadView/hideKeyboardButton", {0, 0, fw, 580})
            .zone("facebookBeforeUploadView/labelTitle", {x0, 24, w, 24})
            .zone("facebookBeforeUploadView/titleView", {x0, 52, w, 36})
            .zone("facebookBeforeUploadView/labelDescription", {x0, 100, w, 24})
            .zone("facebookBeforeUploadView/descriptionView", {x0, 128, w, 340})
            .wideButton("facebookBeforeUploadView/shareButton", bx1, by, "Upload to Facebook")
            .textButton("facebookBeforeUploadView/closeButton", bx2, by, "Close")
            .zone("facebookBackground", {70, 215, 400, 190})
            .zone("facebookBackground/facebookProgressLabel", {10, 20, 380, 34})
            .zone("facebookBackground/progressViewFacebookUpload", {20, 76, 360, 10})
            .wideButton("facebookBackground/facebookCancelUploadButton", 70, 110, "Cancel")
            .zone("facebookUploadFinished", {40, 20, 460, 580})
            .zone("facebookUploadFinished/labelTitle", {20, 110, 420, 90})
            .wideButton("facebookUploadFinished/buttonSendViaEmail", 100, 446, "Send via email")
            .wideButton("facebookUploadFinished/buttonClose", 100, 512, "Close");
    } else {
        // The button rows span the fields (x 20 to 300): each pill image has 2 points of margin around it.
        const double x0 = 20, w = 280, bx1 = x0 - 2, bx2 = x0 + w + 2 - kFormButtonPhone.w, by = 392;
        // Finished views: the buttons centred under the text, clear of the panel's bottom line.
        const double fx = (300 - kWideButtonPhone.w) / 2, px = (280 - kWideButtonPhone.w) / 2;
        // The comment form has two fields where the slides need them: its panel begins above their captions,
        // so the scene shows above it instead of an empty third of a panel.
        const double fy = 120;
        b.zone("backgroundImage", {0, 0, 320, 480})
            .zone("convertingVideoView", {20, 170, 280, 110})
            .zone("convertingVideoView/labelConvertingVideo", {10, 14, 260, 30})
            .zone("convertingVideoView/progressViewConvert", {20, 64, 240, 10})
            .zone("youtubeupload", {0, 0, 320, 480})
            .button("youtubeupload/hideKeyboardButton", {0, 0, 320, 480})
            .zone("youtubeupload/labelUsername", {x0, 30, w, 20})
            .zone("youtubeupload/usernameView", {x0, 52, w, 32})
            .zone("youtubeupload/labelPassword", {x0, 92, w, 20})
            .zone("youtubeupload/passwordView", {x0, 114, w, 32})
            .zone("youtubeupload/labelTitle", {x0, 154, w, 20})
            .zone("youtubeupload/titleView", {x0, 176, w, 32})
            .zone("youtubeupload/labelDescription", {x0, 216, w, 20})
            .zone("youtubeupload/descriptionView", {x0, 238, w, 96})
            .zone("youtubeupload/labelProgress", {x0, 344, w, 20})
            .wideButton("youtubeupload/shareButton", bx1, by, "Upload to YouTube")
            .textButton("youtubeupload/closeButton", bx2, by, "Close")
            .zone("youTubeUploadProgress", {20, 165, 280, 150})
            .zone("youTubeUploadProgress/labelUpload", {10, 14, 260, 30})
            .zone("youTubeUploadProgress/progressView", {20, 60, 240, 10})
            .wideButton("youTubeUploadProgress/buttonStopUploading", px, 90, "Cancel upload")
            .zone("uploadYouTubeFinished", {10, 10, 300, 460})
            .zone("uploadYouTubeFinished/labelUploadFinished", {10, 80, 280, 60})
            .wideButton("uploadYouTubeFinished/buttonPostToFacebook", fx, 302, "Post to Facebook")
            .wideButton("uploadYouTubeFinished/buttonSendViaEmail", fx, 349, "Send via email")
            .wideButton("uploadYouTubeFinished/buttonClose", fx, 396, "Close")
            .zone("facebookBeforeUploadView", {0, fy, 320, 480 - fy})
            .button("facebookBeforeUploadView/hideKeyboardButton", {0, 0, 320, 480 - fy})
            .zone("facebookBeforeUploadView/labelTitle", {x0, 150 - fy, w, 20})
            .zone("facebookBeforeUploadView/titleView", {x0, 172 - fy, w, 32})
            .zone("facebookBeforeUploadView/labelDescription", {x0, 214 - fy, w, 20})
            .zone("facebookBeforeUploadView/descriptionView", {x0, 236 - fy, w, 100})
            .wideButton("facebookBeforeUploadView/shareButton", bx1, by - fy, "Upload to Facebook")
            .textButton("facebookBeforeUploadView/closeButton", bx2, by - fy, "Close")
            .zone("facebookBackground", {20, 165, 280, 150})
            .zone("facebookBackground/facebookProgressLabel", {10, 14, 260, 30})
            .zone("facebookBackground/progressViewFacebookUpload", {20, 60, 240, 10})
            .wideButton("facebookBackground/facebookCancelUploadButton", px, 90, "Cancel")
            .zone("facebookUploadFinished", {10, 10, 300, 460})
            .zone("facebookUploadFinished/labelTitle", {10, 80, 280, 60})
            .wideButton("facebookUploadFinished/buttonSendViaEmail", fx, 349, "Send via email")
            .wideButton("facebookUploadFinished/buttonClose", fx, 396, "Close");
    }
    return b.done();
}

} // namespace

std::vector<ScreenLayout> screenLayouts()
{
    std::vector<ScreenLayout> all;
    for (bool tablet : {false, true}) {
        all.push_back(purchase(tablet));
        all.push_back(offer(tablet));
        all.push_back(appsGrid(tablet));
        all.push_back(news(tablet));
        all.push_back(share(tablet));
    }
    return all;
}

} // namespace screens

namespace {

json rectJson(const Rect& r) { return json::array({r.x, r.y, r.w, r.h}); }

bool writeJson(const fs::path& out, const std::string& name, const json& j, json& manifest)
{
    std::ofstream f(out / name);
    f << j.dump(2) << "\n";
    manifest["layouts"].push_back(name);
    return bool(f);
}

} // namespace

bool writeLayouts(const fs::path& out, json& manifest)
{
    fs::create_directories(out / "Layout");
    bool ok = true;
    // The character scene: one file per device kind (phones at scale 1 and 2 share the point layout).
    std::map<std::string, const Device*> kinds;
    for (const Device& d : devices())
        kinds.emplace(d.kind, &d);
    for (auto& [kind, d] : kinds) {
        json j;
        j["device"] = kind;
        j["screen"] = json::array({int(d->width / d->pixelsPerPoint), int(d->height / d->pixelsPerPoint)});
        for (const LayoutEntry& z : layoutZones(*d))
            j["zones"][z.key] = rectJson(z.frame);
        for (const LayoutEntry& b : layoutButtons(*d))
            j["buttons"][b.key] = {{"frame", rectJson(b.frame)}, {"image", b.image}};
        ok = writeJson(out, "Layout/layout-" + kind + ".json", j, manifest) && ok;
    }
    for (const screens::ScreenLayout& l : screens::screenLayouts()) {
        json j;
        j["device"] = l.device;
        j["screen"] = json::array({l.width, l.height});
        j["zones"] = json::object();
        j["buttons"] = json::object();
        for (const screens::Element& z : l.zones)
            j["zones"][z.key] = rectJson(z.frame);
        for (const screens::Element& b : l.buttons) {
            json e = {{"frame", rectJson(b.frame)}};
            if (!b.image.empty())
                e["image"] = b.image;
            if (!b.title.empty())
                e["title"] = b.title;
            j["buttons"][b.key] = e;
        }
        for (const screens::Element& i : l.images)
            j["images"][i.key] = {{"frame", rectJson(i.frame)}, {"image", i.image}};
        ok = writeJson(out, "Layout/" + l.nib + ".json", j, manifest) && ok;
    }
    return ok;
}

#pragma once

// Where a user's finger goes on each device kind to reach the app's screens, in points: the scene's buttons
// and zones (from the bundle's layouts and the scene's own frames), the share sheet (from its table and its own
// layout), the share forms, the mail composer (laid out by itself), the about screen, the lab's tubes, the
// store's buttons, the apps grid and the news splash; and where an alert shows one of its buttons. Shared by the
// whole-app tests and the gallery.

#include "Classes/Scenes/SceneControlFrames.h"
#include "Classes/Scenes/ShareSheetChoices.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Services/MailComposeViewController.h"
#include "Platform/Services/PaymentAuthorizer.h"
#include "Platform/Services/StoreProduct.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "Support/StandardErrorHeldOff.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct Place {
    double x = 0, y = 0;
};

inline Place operator+(Place a, Place b) { return {a.x + b.x, a.y + b.y}; }

// "X Y", as a --script line takes a point.
inline std::string str(Place p)
{
    std::ostringstream s;
    s << p.x << " " << p.y;
    return s.str();
}

class ScreenPlaces {
public:
    // The device kind "tablet", "phone" or "phone-retina", with the layouts of the bundle in `resources`.
    ScreenPlaces(const std::string& device, const std::filesystem::path& resources)
        : name(device)
        , tablet(device == "tablet")
        , m_resources(resources)
    {
        std::filesystem::path layout = resources / "Layout";
        scene = read(layout / (tablet ? "layout-tablet.json" : "layout-phone.json"));
        share = read(layout / (tablet ? "ShareMainViewIpad.json" : "ShareMainView.json"));
        grid = read(layout / (tablet ? "AppsGridControllerIpad.json" : "AppsGridController.json"));
        offer = read(layout / (tablet ? "AppCircleOfferViewIpad.json" : "AppCircleOfferView.json"));
        news = read(layout / (tablet ? "VellmarkNewsIpadModal.json" : "VellmarkNews.json"));
        // A tablet shows the share screen and the grid as a form sheet, centred; a phone full screen.
        sheetOrigin = tablet ? Place{114, 202} : Place{0, 0};
    }

    bool loaded() const
    {
        return scene.is_object() && share.is_object() && grid.is_object() && offer.is_object() && news.is_object();
    }

    Place record() const { return centreOf(recordButtonFrame(tablet)); }
    // The record button while a replay plays, which ends it.
    Place replay() const { return centreOf(replayButtonFrame(tablet)); }

    // The format of the recorded video, which decides whether the share sheet offers "Save to Photos".
    enum class Video { MP4, AVI };
    // The share sheet's button of that title ("Play", "Close", ...) after a recording: the scene's own sheet of
    // that video, laid out by the sheet itself on a window of this device's screen; (-1, -1) when the sheet does
    // not offer it.
    Place shareChoice(const std::string& title, Video video = Video::MP4) const
    {
        ShareSheetChoices choices(false, video == Video::MP4);
        int index = choices.indexOf(title);
        if (index < 0)
            return {-1, -1};
        return onThisScreen([&] {
            std::shared_ptr<platform::ActionSheet> sheet = choices.makeSheet(nullptr);
            sheet->showInView(nullptr);
            Place centre = centreInWindow(sheet->buttonViewAtIndex(index));
            sheet->dismissWithClickedButtonIndex(-1, false);
            return centre;
        });
    }
    Place zone(const std::string& key) const { return centreOf(scene["zones"][key]); }
    Place button(const std::string& key) const { return centreOf(scene["buttons"][key]); }
    // An element of the share screen: "view/element" inside its view, on the screen.
    Place shareElement(const std::string& key) const
    {
        size_t slash = key.find('/');
        const nlohmann::json& section = share["zones"].contains(key) ? share["zones"] : share["buttons"];
        Place inView = centreOf(section[key]);
        Place view = slash == std::string::npos ? Place{0, 0} : originOf(share["zones"][key.substr(0, slash)]);
        return sheetOrigin + view + inView;
    }
    Place aboutButton() const { return centreOf(aboutButtonFrame(tablet)); }
    // The about screen's icons (Facebook, Twitter, newsletter) and close button.
    Place aboutIcon(int i) const { return tablet ? Place{149.0 + 65 * i, 237} : Place{40.0 + 50 * i, 40}; }
    Place aboutClose() const { return tablet ? Place{634, 222} : Place{290, 30}; }
    Place tube(int i) const { return tablet ? Place{60.0 + 161 * i, 964} : Place{30.0 + 64 * i, 450}; }
    Place chair() const { return tablet ? Place{704, 964} : Place{286, 450}; }
    // The store's stacked buttons when three show (single tube, all tubes, unlimited).
    Place storeButton(int i) const { return tablet ? Place{408, 312.0 + 260 * i} : Place{179, 140.0 + 130 * i}; }
    Place bubble() const { return tablet ? Place{384, 512} : Place{170, 240}; }
    // The scene's button that opens the apps grid, once it shows the server's image.
    Place gridButton() const { return centreOf(gridButtonFrame(tablet)); }
    Place gridClose() const { return sheetOrigin + centreOf(grid["buttons"]["btnClose"]); }
    // The gift button of the grid's first entry (this app's own): its origin in the entry, its image 40 points.
    Place gridGift() const
    {
        return sheetOrigin + originOf(grid["zones"]["tableView"]) + Place{(tablet ? 108 : 64.2) + 20, 20};
    }
    // The offer screen's refresh button (full screen on both device kinds).
    Place offerRefresh() const { return centreOf(offer["buttons"]["btnRefresh"]); }
    // The news splash's close control (a form sheet on a tablet, over the scene on a phone).
    Place newsClose() const { return sheetOrigin + centreOf(news["zones"]["segClose"]); }

    // A part of the mail composer, laid out by the composer itself as the share screen presents it (a form sheet
    // on a tablet) with a video attached.
    enum class Mail { Send, To, Subject, Body };
    Place mail(Mail part) const
    {
        return onThisScreen([&] {
            auto presenter = std::make_shared<platform::ViewController>();
            auto composer = std::make_shared<platform::MailComposeViewController>();
            if (tablet)
                composer->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
            composer->addAttachmentData(std::vector<uint8_t>(1024), "video/mp4", "clip.mp4");
            presenter->presentModalViewController(composer, false);
            const std::shared_ptr<platform::View> parts[] = {composer->sendButton(), composer->toField(),
                composer->subjectField(), composer->bodyView()};
            // Not dismissed, which would leave the composer to a run loop: the presenter takes it along.
            return centreInWindow(parts[static_cast<int>(part)]);
        });
    }
    Place mailSend() const { return mail(Mail::Send); }

    // Where an alert shows its button `index` (0 the cancel button): the same alert laid out here, on a window
    // of this device's screen; (-1, -1) when it has no such button.
    Place alertButton(const std::string& title, const std::string& message, const std::string& cancel,
        const std::vector<std::string>& others, int index) const
    {
        return onThisScreen([&] { return alertCentre(title, message, cancel, others, index); });
    }
    // The store's confirm dialog for a product of the bundle's catalog: its button `index` (0 "Cancel", 1 "Buy");
    // (-1, -1) when the catalog has no such product.
    Place confirmPurchase(const std::string& productId, int index) const
    {
        return onThisScreen([&] {
            std::string error;
            auto products = platform::ProductCatalog::load(platform::ProductCatalog::bundledPath(), error);
            for (const platform::Product& product : products.value_or(std::vector<platform::Product>{}))
                if (product.productIdentifier == productId)
                    return alertCentre("Confirm Purchase", platform::ConfirmDialogAuthorizer::message(product),
                        "Cancel", {"Buy"}, index);
            return Place{-1, -1};
        });
    }

    std::string name;
    bool tablet;
    nlohmann::json scene; // the character scene's layout
    nlohmann::json share; // the share screen's layout
    nlohmann::json grid; // the apps grid's layout
    nlohmann::json offer; // the offer screen's layout
    nlohmann::json news; // the news splash's layout
    Place sheetOrigin; // where a form sheet's view lies on the screen (phones: full screen)

private:
    // What `place` answers with a window of this device's screen (the key window, with the bundle's resources)
    // to lay out in.
    template <typename Find> Place onThisScreen(Find place) const
    {
        std::string previousResources = platform::Paths::resources();
        platform::Paths::setResources(m_resources.string());
        platform::Screen::configure(name);
        auto window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        Place found = place();
        platform::Paths::setResources(previousResources);
        return found;
    }
    // Where an alert shows its button `index`, the alert laid out on the key window. Nobody sees it: the line the
    // platform logs for what an alert told the user stays off standard error.
    static Place alertCentre(const std::string& title, const std::string& message, const std::string& cancel,
        const std::vector<std::string>& others, int index)
    {
        StandardErrorHeldOff quiet;
        auto alert = std::make_shared<platform::AlertView>(title, message, nullptr, cancel, others);
        alert->show();
        Place centre = centreInWindow(alert->buttonViewAtIndex(index));
        alert->dismissWithClickedButtonIndex(0, false);
        return centre;
    }
    static Place centreInWindow(const std::shared_ptr<platform::View>& view)
    {
        if (!view)
            return {-1, -1};
        platform::Point p = view->convertPointToWindow(view->bounds().center());
        return {p.x, p.y};
    }
    static nlohmann::json read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        return nlohmann::json::parse(in, nullptr, false);
    }
    // The centre of a layout entry ("zones" hold frames, the other sections objects with a frame).
    static Place centreOf(const nlohmann::json& entry)
    {
        const nlohmann::json& f = entry.is_array() ? entry : entry["frame"];
        return {f[0].get<double>() + f[2].get<double>() / 2, f[1].get<double>() + f[3].get<double>() / 2};
    }
    static Place centreOf(const platform::Rect& frame)
    {
        platform::Point c = frame.center();
        return {c.x, c.y};
    }
    static Place originOf(const nlohmann::json& entry)
    {
        const nlohmann::json& f = entry.is_array() ? entry : entry["frame"];
        return {f[0].get<double>(), f[1].get<double>()};
    }

    std::filesystem::path m_resources;
};

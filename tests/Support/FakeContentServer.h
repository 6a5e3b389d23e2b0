#pragma once

// The content server, video service and social service that whole-app runs talk to: one loopback server
// answering the configuration with its grid, the grid's icons, the news with its image, the house ad with
// its banner, the video service's sign-in, upload and entry, and the social service's methods. Which
// configuration it answers is chosen per run. Used by the gallery and by the tests that look at screens.

#include "Support/LoopbackServer.h"

#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fakecontent {

struct App {
    const char* id;
    const char* title;
    uint32_t colour;
    double price;
};

// The grid's entries after this app's own, all made up: a weather almanac, a number puzzle, a drawing pad, a
// ruler, a lantern game and a pipe puzzle. Titles of every length (short ones, one that wraps, one that is cut),
// one at the price of a refill (so the store offers it instead of the refill).
inline const App kApps[] = {
    {"qzrainfold", "The Rainfold Almanac Deluxe", 0x1c7ed6, 0.99},
    {"qzsum", "Sum", 0xe8590c, 1.99},
    {"qzcrayon", "Crayon Doodle Pad", 0x2f9e44, 2.99},
    {"qzruler", "Ruler", 0x7048e8, 0},
    {"qzlanterns", "Lanterns Over Marrowby Harbour", 0xd6336c, 2.99},
    {"qzpipe", "Pipe Turn", 0x0ca678, 0},
};

inline platform::Color rgb(uint32_t c, float alpha = 1)
{
    return {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f, alpha};
}

inline void drawText(platform::Canvas& canvas, const std::string& text, double size, bool bold, double cx, double cy,
    platform::Color colour)
{
    platform::Font font = bold ? platform::Font::boldSystemFont(size) : platform::Font::systemFont(size);
    platform::Font::Rendered r = font.render(text, 1.0);
    canvas.drawMask(r.mask.data(), r.width, r.height, r.width, int(cx - r.width / 2.0), int(cy - r.height / 2.0),
        colour);
}

inline std::string png(const platform::Canvas& canvas)
{
    // The server answers on several threads: each picture has a file of its own.
    static std::atomic<int> counter = 0;
    std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("fake-content-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".png");
    if (!canvas.makeImage()->writePng(file.string()))
        return {};
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    return bytes;
}

// An app icon `side` pixels square (57, or 114 for a retina screen): the app's colour with its initial.
inline std::string iconPng(const App& app, int side)
{
    platform::Canvas canvas(side, side);
    double s = side / 114.0;
    canvas.clear(rgb(app.colour));
    canvas.fillEllipse({17 * s, 17 * s, 80 * s, 80 * s}, rgb(0xffffff, 0.25f));
    drawText(canvas, std::string(1, app.title[0]), 60 * s, true, side / 2.0, side / 2.0, rgb(0xffffff));
    return png(canvas);
}

inline std::string ownIconPng(int side)
{
    platform::Canvas canvas(side, side);
    double s = side / 114.0;
    canvas.clear(rgb(0x8d5a2b));
    canvas.fillEllipse({22 * s, 22 * s, 70 * s, 70 * s}, rgb(0xf1c27d));
    drawText(canvas, "T", 50 * s, true, side / 2.0, side / 2.0, rgb(0x5c3a1a));
    return png(canvas);
}

// The news picture, side by side (194 or 388 pixels for a retina screen): a sun behind a rain cloud.
inline std::string newsPng(int side)
{
    platform::Canvas canvas(side, side);
    canvas.clear(rgb(0x4dabf7));
    double s = side / 194.0;
    canvas.fillEllipse({104 * s, 22 * s, 66 * s, 66 * s}, rgb(0xffd43b));
    canvas.fillEllipse({34 * s, 66 * s, 70 * s, 60 * s}, rgb(0xffffff));
    canvas.fillEllipse({74 * s, 48 * s, 76 * s, 76 * s}, rgb(0xffffff));
    canvas.fillRoundedRect({28 * s, 94 * s, 134 * s, 40 * s}, 20 * s, rgb(0xffffff));
    for (int i = 0; i < 3; ++i)
        canvas.fillRoundedRect({(54 + 34 * i) * s, 146 * s, 10 * s, 24 * s}, 5 * s, rgb(0x1864ab));
    return png(canvas);
}

// The largest bold size, at most `size`, at which `text` is no wider than `width` pixels.
inline double fittingSize(const std::string& text, double size, double width)
{
    while (size > 6 && platform::Font::boldSystemFont(size).measure(text).width > width)
        size -= 1;
    return size;
}

// The house ad's banner at the size of the requested format: the app's icon on the left, its name and the offer
// in the middle, a "FREE" button on the right, each kept inside its own part of the banner.
inline std::string bannerPng(int w, int h)
{
    platform::Canvas canvas(w, h);
    canvas.clear(rgb(0x1864ab));
    canvas.fillRect({0, 0, double(w), h * 0.5}, rgb(0xffffff, 0.10f));
    const double pad = h * 0.12, icon = h - 2 * pad;
    canvas.fillRoundedRect({pad, pad, icon, icon}, icon * 0.22, rgb(0x4dabf7));
    canvas.fillEllipse({pad + icon * 0.48, pad + icon * 0.12, icon * 0.38, icon * 0.38}, rgb(0xffd43b));
    canvas.fillEllipse({pad + icon * 0.12, pad + icon * 0.4, icon * 0.4, icon * 0.32}, rgb(0xffffff));
    canvas.fillEllipse({pad + icon * 0.34, pad + icon * 0.3, icon * 0.42, icon * 0.42}, rgb(0xffffff));
    canvas.fillRoundedRect({pad + icon * 0.1, pad + icon * 0.54, icon * 0.76, icon * 0.22}, icon * 0.11, rgb(0xffffff));
    const double buttonW = h * 1.5, buttonH = h * 0.56;
    const platform::Rect button(w - pad - buttonW, (h - buttonH) / 2, buttonW, buttonH);
    canvas.fillRoundedRect(button, buttonH / 2, rgb(0xfab005));
    drawText(canvas, "FREE", fittingSize("FREE", h * 0.3, buttonW * 0.7), true, button.center().x, button.center().y,
        rgb(0x5c3a1a));
    const double left = pad * 2 + icon, room = button.minX() - pad - left;
    const std::string title = "The Rainfold Almanac", line = "Free today only!";
    double titleSize = fittingSize(title, h * 0.34, room), lineSize = fittingSize(line, h * 0.24, room);
    double titleW = platform::Font::boldSystemFont(titleSize).measure(title).width;
    double lineW = platform::Font::boldSystemFont(lineSize).measure(line).width;
    drawText(canvas, title, titleSize, true, left + titleW / 2, h * 0.36, rgb(0xffffff));
    drawText(canvas, line, lineSize, true, left + lineW / 2, h * 0.72, rgb(0xffe066));
    return png(canvas);
}

inline const char* kEntry
    = "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom'>"
      "<id>tag:video,2011:gallery</id><link rel='alternate' type='text/html' href='http://video.test/watch?v=gallery'/>"
      "<link rel='self' type='application/atom+xml' href='SELF'/>"
      "<media:group><media:content url='http://video.test/v/gallery' type='application/x-shockwave-flash'/>"
      "<media:thumbnail url='http://img.test/gallery/0.jpg' height='240'/></media:group></entry>";

class FakeContentServer {
public:
    enum class Config {
        Quiet, // this app alone: no grid, no ad
        Grid, // this app and six others, some with long titles; one costs what a refill costs, and no daily gift
        About, // social links, the newsletter address and the page's like link
        HouseAd, // the house ad first in the ad rotation
        Offers, // the grid with a gift address; refills at the price of grid apps, two for the all-tubes one
    };

    FakeContentServer();
    // Binds and serves; false when no port could be had.
    bool start();
    void setConfig(Config config);
    // Whether the news check finds an entry (otherwise its reply is empty).
    void setNews(bool news);
    // The video service is busy for the next `count` uploads: it answers them 503, as a loaded service does.
    void setBusyUploads(int count);
    // The social service's answer to `method` (a JSON text; empty: the usual answer), given after `seconds`.
    // With `holdSeconds` the service first leaves the request unread that long, as a slow network would: an
    // upload larger than the sockets' buffers stands part-way meanwhile.
    void setMethodReply(const std::string& method, const std::string& json, double seconds = 0, double holdSeconds = 0);
    void clearMethodReplies();

    std::string url(const std::string& path) const { return m_server.url(path); }

private:
    std::string configJson() const;

    LoopbackServer m_server;
    mutable std::mutex m_mutex;
    std::string m_refillPacks; // the grid configuration's packs: a refill at the price of a grid app, no daily gift
    std::string m_offerPacks; // those and the all-tubes refill at the price of two grid apps
    Config m_config = Config::Quiet;
    bool m_news = false;
    int m_busyUploads = 0;
    struct Reply {
        std::string json;
        double seconds = 0;
        double holdSeconds = 0;
    };
    std::map<std::string, Reply> m_methodReplies;
};

inline FakeContentServer::FakeContentServer()
{
    // The single-tube refill of the first tube, on each device kind, at the almanac's price; and a daily gift of
    // nothing, so that the first tube is still empty at a later start and opens the store.
    m_refillPacks = std::string(R"({"id": ")") + PurchasePacks::kDailyPackId
        + R"(", "price": "0", "items": [{"name": ")" + PurchasePacks::kAllItemsId + R"(", "amount": "0"}]})";
    for (auto kind : {TavPurchasePacks::DeviceKind::Phone, TavPurchasePacks::DeviceKind::Tablet}) {
        TavPurchasePacks packs(kind, TavPurchasePacks::ProductPrefixes{});
        m_refillPacks += std::string(m_refillPacks.empty() ? "" : ", ") + R"({"id": ")"
            + packs.getPurchaseIdentifier(TavPurchasePacks::kItemTypeTube1).value_or("")
            + R"(", "price": "0.99", "items": [{"name": ")" + packs.getItemIdentifier(TavPurchasePacks::kItemTypeTube1)
            + R"(", "amount": "5"}]})";
    }
    m_offerPacks = m_refillPacks;
    for (auto kind : {TavPurchasePacks::DeviceKind::Phone, TavPurchasePacks::DeviceKind::Tablet}) {
        TavPurchasePacks packs(kind, TavPurchasePacks::ProductPrefixes{});
        m_offerPacks += R"(, {"id": ")" + packs.getPurchaseIdentifier(PurchasePacks::kTypeAllTubes).value_or("")
            + R"(", "price": "2.99", "items": [)";
        for (const char* tube : TavPurchasePacks::kTubeItemIds)
            m_offerPacks += std::string(tube == TavPurchasePacks::kTubeItemIds[0] ? "" : ", ") + R"({"name": ")" + tube
                + R"(", "amount": "10"})";
        m_offerPacks += "]}";
    }
    httplib::Server& http = m_server.http;
    http.set_keep_alive_max_count(1);
    http.Post(R"(/rest/chumly/v1/.*)",
        [this](const httplib::Request&, httplib::Response& res) { res.set_content(configJson(), "application/json"); });
    // Icons as the content server names them: "57" in the name, which a retina screen asks for as "114".
    http.Get(R"(/icon/(\d+)-(57|114)\.png)", [](const httplib::Request& req, httplib::Response& res) {
        size_t i = std::stoul(req.matches[1]);
        int side = std::stoi(req.matches[2]);
        res.set_content(i == 0 ? ownIconPng(side) : iconPng(kApps[(i - 1) % std::size(kApps)], side), "image/png");
    });
    http.Get(R"(/rest/v1/news/.*)", [this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_news) {
                res.set_content("", "application/json");
                return;
            }
        }
        res.set_content(R"({"timestamp": 7, "appId": "qzrainfold", "imageBigUrl": ")" + url("/news/rainfold194.png")
                + R"(", "title": "The Rainfold Almanac", "description": "Tomorrow's rain and sunshine, drawn by hand each morning. Pin your town and read the sky!", "url": "http://example.com/qzrainfold", "okButtonText": "Get it"})",
            "application/json");
    });
    http.Get(R"(/news/rainfold(\d+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(newsPng(std::stoi(req.matches[1])), "image/png");
    });
    http.Get("/house/ad", [this](const httplib::Request& req, httplib::Response& res) {
        std::string size = req.get_param_value("w") + "x" + req.get_param_value("h");
        res.set_content(R"({"ad": [{"imageURL": ")" + url("/house/banner" + size + ".png")
                + R"(", "actionURL": "http://example.com/qzrainfold"}]})",
            "application/json");
    });
    http.Get(R"(/house/banner(\d+)x(\d+)\.png)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(bannerPng(std::stoi(req.matches[1]), std::stoi(req.matches[2])), "image/png");
    });
    // The video service: sign-in (the password "wrong" is refused), upload, the new entry.
    http.Post("/video/login", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("Passwd") == "wrong") {
            res.status = 403;
            res.set_content("Error=BadAuthentication\n", "text/plain");
            return;
        }
        res.set_content("SID=1\nLSID=2\nAuth=GALLERY\n", "text/plain");
    });
    http.Post("/video/uploads", [this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard lock(m_mutex);
            if (m_busyUploads > 0) {
                --m_busyUploads;
                res.status = 503;
                return;
            }
        }
        std::string entry = kEntry;
        entry.replace(entry.find("SELF"), 4, url("/video/entry"));
        res.set_content(entry, "application/atom+xml");
    });
    http.Get("/video/entry",
        [](const httplib::Request&, httplib::Response& res) { res.set_content(kEntry, "application/atom+xml"); });
    // The social service's methods: a generous upload limit, then the uploaded video; or what was set.
    http.Post(R"(/method/(.*))",
        [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
            Reply reply;
            {
                std::lock_guard lock(m_mutex);
                auto it = m_methodReplies.find(req.matches[1]);
                if (it != m_methodReplies.end())
                    reply = it->second;
            }
            if (reply.holdSeconds > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(reply.holdSeconds));
            auto receive = [](const char*, size_t) { return true; };
            if (req.is_multipart_form_data())
                content([](const httplib::MultipartFormData&) { return true; }, receive);
            else
                content(receive);
            if (reply.seconds > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(reply.seconds));
            if (!reply.json.empty())
                res.set_content(reply.json, "application/json");
            else if (std::string(req.matches[1]) == "facebook.video.getUploadLimits")
                res.set_content(R"({"size": 100000000})", "application/json");
            else
                res.set_content(R"({"link": "https://social.test/v/9", "src_big": "https://social.test/9.jpg"})",
                    "application/json");
        });
    http.Put(R"(/rest/.*)", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
}

inline bool FakeContentServer::start() { return m_server.start() > 0; }

inline void FakeContentServer::setNews(bool news)
{
    std::lock_guard lock(m_mutex);
    m_news = news;
}

inline void FakeContentServer::setBusyUploads(int count)
{
    std::lock_guard lock(m_mutex);
    m_busyUploads = count;
}

inline void FakeContentServer::setMethodReply(const std::string& method, const std::string& json, double seconds,
    double holdSeconds)
{
    std::lock_guard lock(m_mutex);
    m_methodReplies[method] = {json, seconds, holdSeconds};
}

inline void FakeContentServer::clearMethodReplies()
{
    std::lock_guard lock(m_mutex);
    m_methodReplies.clear();
}

inline void FakeContentServer::setConfig(Config config)
{
    std::lock_guard lock(m_mutex);
    m_config = config;
}

inline std::string FakeContentServer::configJson() const
{
    Config config;
    {
        std::lock_guard lock(m_mutex);
        config = m_config;
    }
    std::string friends = R"({"friendId": "qztavrin", "position": -100, "title": "Tavrin", "iconUrl": ")"
        + url("/icon/0-57.png") + R"(", "price": 0.99, "storeUrl": "http://example.com/tavrin"})";
    if (config == Config::Grid || config == Config::Offers) {
        int position = 1;
        for (const App& app : kApps) {
            char price[32];
            std::snprintf(price, sizeof price, "%.2f", app.price);
            friends += std::string(R"(, {"friendId": ")") + app.id + R"(", "position": )" + std::to_string(position)
                + R"(, "title": ")" + app.title + R"(", "iconUrl": ")"
                + url("/icon/" + std::to_string(position) + "-57.png") + R"(", "price": )" + price
                + R"(, "storeUrl": "http://example.com/)" + app.id + "\"}";
            ++position;
        }
    }
    std::string json = R"({"friendsList": [)" + friends + "]";
    if (config == Config::About)
        json
            += R"(, "aboutFBUrl": "https://social.test/profile.php?id=%@", "aboutTWUrl": "https://microblog.test/maker",
            "subscriptionEmail": "news@example.com", "fbl": "https://social.test/pages/%@")";
    if (config == Config::Grid) {
        // The single-tube refill of the first tube costs what the almanac costs, so the store offers the
        // almanac in its place (the offer screen); the pack's id on each device kind.
        json += R"(, "iapuPacks": [)" + m_refillPacks + "]";
    }
    if (config == Config::Offers)
        json += R"(, "iapuPacks": [)" + m_offerPacks + R"(], "giftUrl": "https://store.test/gift?id=%@")";
    if (config == Config::HouseAd)
        json += R"(, "adProviderPriority": ["Vellmark:)" + url("/house/ad") + "\"]";
    return json + "}";
}

} // namespace fakecontent

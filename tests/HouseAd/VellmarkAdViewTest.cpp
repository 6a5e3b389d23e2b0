// The house ad against a loopback ad server: the description and image fetches with their parameters, the
// crop, the touch, the 20 s throttle, replies that fail, and the mediation around it.
#include "AdMediation/FakeAdNetworks.h"
#include "Classes/Promo/PromoFixture.h"

#include "AdMediation/AdViewController.h"
#include "HouseAd/VellmarkAdView.h"
#include "HouseAd/VellmarkAdViewDelegate.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/View.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Packed as pixelAt reports a pixel; cornerPng writes it as bytes 255, 0, 0 with alpha 255.
constexpr uint32_t kRed = 0xFF0000FFu;
// The colour cornerPng writes outside the corner: bytes 0, 0, 255 with alpha 255.
constexpr uint32_t kBlue = 0x0000FFFFu;

// A PNG of w x h pixels: its top-left half-by-half corner red, the rest blue.
std::string cornerPng(int w, int h)
{
    // Every byte starts at 255, so alpha stays fully opaque and only the three colour bytes are
    // overwritten below.
    std::vector<uint8_t> rgba(size_t(w * h) * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            // Integer halves: for 640 x 100 the red corner is x < 320 and y < 50, exactly the 320
            // x 50 crop the phone test expects.
            bool corner = x < w / 2 && y < h / 2;
            p[0] = corner ? 255 : 0;
            p[1] = 0;
            p[2] = corner ? 0 : 255;
        }
    // The process id in the name keeps test binaries running at once from writing the same
    // temporary file.
    fs::path path = fs::temp_directory_path() / ("house-ad-" + std::to_string(::getpid()) + ".png");
    platform::Image(w, h, rgba).writePng(path.string());
    // The PNG is written to disk only to get its bytes; a failed read yields an empty body, which
    // the server then sends as the picture.
    std::string bytes = platform::Files::readText(path.string()).value_or("");
    fs::remove(path);
    return bytes;
}

// Lowercase hex, two digits per byte, so a 20-byte SHA-1 digest becomes 40 characters, the form
// expected in the cid parameter.
std::string hex(const std::array<uint8_t, 20>& digest)
{
    std::string text;
    char pair[3];
    for (uint8_t byte : digest) {
        // sizeof pair is 3: two digits plus the terminator snprintf always writes.
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Counts callbacks; tests reset it by assigning a fresh value, so the address each view was given
// stays valid.
struct CountingDelegate : VellmarkAdViewDelegate {
    void VellmarkAdRequestSucceeded(VellmarkAdView&) override { ++succeeded; }
    void VellmarkAdRequestFailed(VellmarkAdView&) override { ++failed; }
    int succeeded = 0;
    int failed = 0;
};

// A handler that holds its reply until the test lets it go.
class Gate {
public:
    // Called on a server thread: it marks the handler as reached, wakes waitUntilReached, then
    // blocks until open.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Lets the test be sure the slow request is in flight before it acts.
    void waitUntilReached()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_reached; });
    }
    // One-way: once open, every later wait returns at once, since nothing resets m_open.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
};

// Serves descriptions and images from a loopback server whose handlers run on server threads and
// record each request with note.
class VellmarkAdViewTest : public promo::PromoFixture {
protected:
    void SetUp() override
    {
        PromoFixture::SetUp();
        // Each connection carries a single request.
        server.http.set_keep_alive_max_count(1);
        // Serves whatever bannerBytes holds when the request arrives, so a test sets it before
        // making the view.
        server.http.Get("/banner.png", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(bannerBytes, "image/png");
        });
        server.http.Get("/other.png", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content(cornerPng(4, 4), "image/png");
        });
        server.http.Get("/junk.png", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.set_content("no picture here", "image/png");
        });
        // The pattern matches /ad and any path under it, such as /ad/b and /ad/Banner; the query
        // string does not take part in the match.
        server.http.Get(R"(/ad(/.*)?)", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            // The test thread changes the reply through setReply while server threads read it, so
            // both sides take replyMutex.
            std::lock_guard lock(replyMutex);
            res.status = replyStatus;
            res.set_content(reply, "application/json");
        });
        server.http.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            // Holds the reply until the test opens the gate; the late description points at
            // /other.png, so a count of zero there shows it was dropped.
            gate.wait();
            res.set_content(describe("/other.png", "http://ads.example/slow"), "application/json");
        });
        ASSERT_GT(server.start(), 0);
        // The default reply is an array holding one ad with the banner and a web action.
        setReply(describe("/banner.png", "http://ads.example/go"));
    }
    void TearDown() override
    {
        // Opening first frees any handler still blocked in the gate, so the server can stop.
        gate.open();
        PromoFixture::TearDown();
    }

    std::string describe(const std::string& imagePath, const std::string& action) const
    {
        // The action is placed into the JSON without escaping, so it must hold no quote or
        // backslash.
        return R"({"ad": [{"imageURL": ")" + server.url(imagePath) + R"(", "actionURL": ")" + action + R"("}]})";
    }
    void setReply(const std::string& body, int status = 200)
    {
        std::lock_guard lock(replyMutex);
        reply = body;
        replyStatus = status;
    }
    std::shared_ptr<VellmarkAdView> makeView(const std::string& key, int format = VellmarkAdView::kTabletFormat)
    {
        std::optional<AdProvider> provider = AdProvider::providerFromString(key);
        EXPECT_TRUE(provider) << key;
        auto view = VellmarkAdView::initWithAdProvider(provider.value_or(AdProvider{}), format, &delegate);
        // Records each address instead of opening it, and reports success.
        view->setOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        return view;
    }
    bool settle(const std::function<bool()>& condition)
    {
        // The result of runUntil is kept, so the later wait cannot hide a condition that was never
        // met.
        bool reached = runUntil(condition);
        waitForExchanges();
        return reached;
    }
    // An empty touch set and a default event are enough to trigger the touch handler.
    static void tap(VellmarkAdView& view) { view.touchesBegan({}, platform::TouchEvent({}, 0)); }
    static void runFor(double seconds) { platform::RunLoop::main().runFor(seconds); }

    std::string bannerBytes = cornerPng(728, 90);
    std::mutex replyMutex;
    std::string reply;
    int replyStatus = 200;
    Gate gate;
    CountingDelegate delegate;
    std::vector<std::string> opened;
};

// A description, then its image: the banner shows and a touch opens the action address.
TEST_F(VellmarkAdViewTest, ShowsTheAdAndOpensItsActionOnTouch)
{
    // A single object counts as an array of one.
    setReply(R"({"ad": {"imageURL": ")" + server.url("/banner.png") + R"(", "actionURL": "http://ads.example/go"}})");
    auto view = makeView("vellmark:" + server.url("/ad"));
    // Succeeded counts 1 only after both the description and the image have arrived.
    ASSERT_TRUE(settle([&] { return delegate.succeeded == 1; }));
    EXPECT_EQ(delegate.failed, 0);
    EXPECT_TRUE(view->isAdLoaded());
    // The frame takes the tablet format size, 728 x 90.
    EXPECT_EQ(view->frame(), platform::Rect(0, 0, 728, 90));
    ASSERT_TRUE(view->adImage());
    EXPECT_EQ(view->adImage()->pixelWidth(), 728);

    std::vector<promo::Seen> seen = requests();
    // Exactly two requests: the description, then its image.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/ad");
    // Only the size goes with the plain kind.
    EXPECT_EQ(seen[0].params, (httplib::Params{{"h", "90"}, {"w", "728"}}));
    auto accept = seen[0].headers.find("Accept");
    ASSERT_NE(accept, seen[0].headers.end());
    EXPECT_EQ(accept->second, "application/json");
    EXPECT_EQ(seen[1].path, "/banner.png");
    auto imageAccept = seen[1].headers.find("Accept");
    EXPECT_TRUE(imageAccept == seen[1].headers.end() || imageAccept->second != "application/json");
    EXPECT_FALSE(seen[1].headers.count("Content-Type"));

    tap(*view);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://ads.example/go"}));
}

// A phone banner larger than 320 x 50 shows its top-left corner of that size, unscaled.
TEST_F(VellmarkAdViewTest, ALargerImageIsCutFromItsTopLeft)
{
    // The red corner is 320 x 50, the size of the phone crop.
    bannerBytes = cornerPng(640, 100);
    platform::Screen::configure("phone");
    auto view = makeView("vellmark:" + server.url("/ad"), VellmarkAdView::kPhoneFormat);
    ASSERT_TRUE(settle([&] { return delegate.succeeded == 1; }));
    EXPECT_EQ(requests()[0].params, (httplib::Params{{"h", "50"}, {"w", "320"}}));
    EXPECT_EQ(view->frame(), platform::Rect(0, 0, 320, 50));
    ASSERT_TRUE(view->adImage());
    EXPECT_EQ(view->adImage()->pixelWidth(), 320);
    EXPECT_EQ(view->adImage()->pixelHeight(), 50);
    // Both corners of the crop are red, so the picture was cut from the top-left; scaling 640 x
    // 100 down would put blue at (319, 49).
    EXPECT_EQ(view->adImage()->pixelAt(0, 0), kRed);
    EXPECT_EQ(view->adImage()->pixelAt(319, 49), kRed);
}

// Each of these replies fails the ad, and a failure never loads one.
TEST_F(VellmarkAdViewTest, BrokenRepliesFail)
{
    struct Row {
        std::string body;
        int status;
    };
    const std::string junkImage = describe("/junk.png", "http://ads.example/go");
    // In order: a non-string image address, an unreachable port with no action, an empty list, the
    // wrong key, a top-level array, HTML, an empty body, a 404 status, bytes that are not a PNG,
    // and an image path the server does not serve.
    const Row rows[] = {
        {R"({"ad": [{"imageURL": 5, "actionURL": "http://ads.example/go"}]})", 200},
        {R"({"ad": [{"imageURL": "http://127.0.0.1:1/x.png"}]})", 200},
        {R"({"ad": []})", 200},
        {R"({"ads": {}})", 200},
        {R"([{"ad": 1}])", 200},
        {"<html>busy</html>", 200},
        {"", 200},
        {describe("/banner.png", "http://ads.example/go"), 404},
        {junkImage, 200},
        {describe("/missing.png", "http://ads.example/go"), 200},
    };
    for (const Row& row : rows) {
        // A fresh delegate for each row, so the earlier rows' counts do not leak in.
        delegate = CountingDelegate();
        setReply(row.body, row.status);
        auto view = makeView("vellmark:" + server.url("/ad"));
        EXPECT_TRUE(settle([&] { return delegate.failed == 1; })) << row.body;
        EXPECT_EQ(delegate.succeeded, 0) << row.body;
        EXPECT_FALSE(view->isAdLoaded()) << row.body;
        // A touch on a failed view must open nothing; the check for all rows together follows the
        // loop.
        tap(*view);
    }
    EXPECT_TRUE(opened.empty());
}

// A banner picture may be at most 2048 x 1024 pixels: a larger one fails as malformed before it is decoded.
TEST_F(VellmarkAdViewTest, APictureOverItsPixelBudgetFails)
{
    struct Row {
        int width, height;
        bool shown;
    };
    // The first row sits exactly at the limit; the other two each exceed one side by a single
    // pixel.
    for (const Row& row : {Row{2048, 1024, true}, Row{2049, 90, false}, Row{728, 1025, false}}) {
        delegate = CountingDelegate();
        bannerBytes = cornerPng(row.width, row.height);
        auto view = makeView("vellmark:" + server.url("/ad"));
        // Waits for either callback, so a failing row does not time out.
        EXPECT_TRUE(settle([&] { return delegate.succeeded + delegate.failed == 1; })) << row.width;
        EXPECT_EQ(delegate.succeeded, row.shown ? 1 : 0) << row.width << "x" << row.height;
        EXPECT_EQ(view->isAdLoaded(), row.shown) << row.width << "x" << row.height;
    }
}

// Within 20 s of a fetch a refresh repeats the success; from 20 s on it fetches. A new action address with
// the same image is taken without fetching the image again.
TEST_F(VellmarkAdViewTest, RefreshesAtMostEveryTwentySeconds)
{
    auto view = makeView("vellmark:" + server.url("/ad"));
    ASSERT_TRUE(settle([&] { return delegate.succeeded == 1; }));
    // 19 s after the first fetch, still inside the 20 s window.
    runFor(19);
    view->refreshAd();
    // The repeated success is not delivered inside refreshAd itself; it comes through the run
    // loop.
    EXPECT_EQ(delegate.succeeded, 1);
    runFor(0.1);
    EXPECT_EQ(delegate.succeeded, 2);
    // The repeat made no new description request.
    EXPECT_EQ(requestsTo("/ad"), 1u);

    setReply(describe("/banner.png", "http://ads.example/new"));
    // About 20.1 s have now passed since the first fetch (19 + 0.1 + 1), so this refresh fetches.
    runFor(1);
    view->refreshAd();
    ASSERT_TRUE(settle([&] { return delegate.succeeded == 3; }));
    EXPECT_EQ(requestsTo("/ad"), 2u);
    // The image address is unchanged, so only the description was fetched again.
    EXPECT_EQ(requestsTo("/banner.png"), 1u);
    tap(*view);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://ads.example/new"}));

    // Only web addresses open.
    for (const char* action : {"javascript:alert(1)", "file:///etc/passwd", "qzother://x", "http://"}) {
        setReply(describe("/banner.png", action));
        // 21 s puts every round past the throttle.
        runFor(21);
        view->refreshAd();
        // Waits until the new action is taken, so the tap below tests that action and not the
        // previous one.
        ASSERT_TRUE(settle([&] { return view->adActionUrl() == action; })) << action;
        tap(*view);
    }
    // Only the earlier web action ever opened.
    EXPECT_EQ(opened.size(), 1u);
}

// Two fetches in one second: a new provider fetches at once, and the earlier provider's reply, however late,
// shows nothing.
TEST_F(VellmarkAdViewTest, ANewProviderFetchesAtOnceAndTheOldReplyIsDropped)
{
    auto view = makeView("vellmark:" + server.url("/slow"));
    // The first fetch is now held on the server.
    gate.waitUntilReached();
    int32_t first = view->currentRequestId();
    view->setAdProvider(*AdProvider::providerFromString("vellmark:" + server.url("/ad/b")));
    // Less than a second after the first fetch, a changed provider still fetches at once.
    view->refreshAd();
    // A new request id marks the held reply as stale.
    EXPECT_NE(view->currentRequestId(), first);
    EXPECT_TRUE(runUntil([&] { return delegate.succeeded == 1; }));
    gate.open();
    // The late reply has now been delivered and must be ignored.
    waitForExchanges();
    runFor(1);
    EXPECT_EQ(delegate.succeeded, 1);
    EXPECT_EQ(delegate.failed, 0);
    // The action still comes from /ad/b.
    EXPECT_EQ(view->adActionUrl(), "http://ads.example/go");
    EXPECT_EQ(requestsTo("/other.png"), 0u);

    // The same provider again is no change: the throttle holds.
    view->setAdProvider(view->adProvider());
    view->refreshAd();
    runFor(0.1);
    EXPECT_EQ(delegate.succeeded, 2);
    // Still one description request: the repeat came from the throttle.
    EXPECT_EQ(requestsTo("/ad/b"), 1u);
}

// The device-parameter kind adds the salted identifier hash, the app, its version, the platform and the
// language; the address keeps its case. Without a salt the hash is left out.
TEST_F(VellmarkAdViewTest, DeviceParametersGoWithTheSecondKind)
{
    const std::string salt = "a1B2c3D4e5F6g7H8i9J0kL";
    // Writes the salt into the home directory's settings, then reloads them so the view reads it.
    std::ofstream(platform::Paths::home() + "/settings.json") << R"({"houseAdSalt": ")" << salt << R"("})";
    platform::Settings::shared().reload();
    auto view = makeView("VellmarkP:" + server.url("/ad/Banner?Key=AbC"));
    ASSERT_TRUE(settle([&] { return delegate.succeeded == 1; }));
    std::vector<promo::Seen> seen = requests();
    ASSERT_FALSE(seen.empty());
    // The path keeps its mixed case.
    EXPECT_EQ(seen[0].path, "/ad/Banner");
    platform::Bundle bundle = platform::Bundle::main();
    httplib::Params expected = {
        {"Key", "AbC"},
        {"w", "728"},
        {"h", "90"},
        {"cid", hex(platform::Digest::sha1(salt + platform::DeviceIdentity::uniqueIdentifier()))},
        {"appid", bundle.objectForInfoDictionaryKey("CFBundleIdentifier")},
        {"v", bundle.objectForInfoDictionaryKey("CFBundleVersion")},
        {"platform", "iPad"},
        {"lc", platform::Locale::current().languageCode()},
    };
    EXPECT_EQ(seen[0].params, expected);
    // Guards against the comparison passing just because both sides had an empty app id.
    EXPECT_FALSE(expected.find("appid")->second.empty());

    setHost("");
    // Parameters are still produced after setHost(""), but none of them is cid.
    EXPECT_FALSE(view->getParametersForRequest().empty());
    for (const auto& [key, value] : view->getParametersForRequest())
        EXPECT_NE(key, "cid");
}

class HouseAdMediationTest : public VellmarkAdViewTest {
protected:
    // The controller goes before the base teardown opens the gate and stops the server.
    void TearDown() override
    {
        controller.reset();
        VellmarkAdViewTest::TearDown();
    }
    void start(const std::vector<std::string>& order)
    {
        // A fake set of networks that offers only InMobi.
        networks = std::make_shared<ads::FakeAdNetworks>(std::set<AdNetwork>{AdNetwork::InMobi});
        controller = std::make_unique<AdViewController>(&scene, order, networks);
        controller->setAdParentView(container);
    }

    ads::FakeAdDelegate scene;
    std::shared_ptr<platform::View> container = std::make_shared<platform::View>(platform::Rect(10, 0, 748, 110));
    std::shared_ptr<ads::FakeAdNetworks> networks;
    std::unique_ptr<AdViewController> controller;
};

// After a network fails the house ad loads and slides into the container.
TEST_F(HouseAdMediationTest, TheHouseAdFollowsAFailedNetwork)
{
    start({"inmobi", "vellmark:" + server.url("/ad")});
    // The house ad is not fetched while the network ahead of it is still pending.
    EXPECT_EQ(requestsTo("/ad"), 0u);
    networks->view(AdNetwork::InMobi).fail();
    ASSERT_TRUE(settle([&] { return controller->isAdLoaded(); }));
    ASSERT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(container->subviews()[0], controller->houseAdView());
    // 10 + (748 − 728) / 2 = 20: the 728-wide ad centred where the 748-wide container stood.
    EXPECT_EQ(container->frame(), platform::Rect(20, 0, 728, 90));
    EXPECT_FALSE(container->isHidden());
    runFor(1);
    // After a second the slide has ended at the container's origin.
    EXPECT_EQ(controller->houseAdView()->frame(), platform::Rect(0, 0, 728, 90));
}

// A controller released while the house ad fetches, or while it is about to repeat a success, hears
// nothing afterwards (nor does anything reach the freed controller).
TEST_F(HouseAdMediationTest, AReleasedControllerHearsNothingMore)
{
    start({"vellmark:" + server.url("/ad")});
    ASSERT_TRUE(settle([&] { return controller->isAdLoaded(); }));
    std::shared_ptr<VellmarkAdView> house = controller->houseAdView();
    // A success repeat is pending when the controller goes.
    house->refreshAd();
    controller.reset();
    runFor(1);
    // The pending repeat had no delegate to reach.
    EXPECT_EQ(house->delegate(), nullptr);

    start({"vellmark:" + server.url("/slow")});
    gate.waitUntilReached();
    house = controller->houseAdView();
    // Released while the slow description is still held.
    controller.reset();
    gate.open();
    waitForExchanges();
    // 30 s passes the throttle and any pending delivery.
    runFor(30);
    EXPECT_FALSE(house->isAdLoaded());
    // The fake scene never saw a pause or a resume.
    EXPECT_EQ(scene.pauses + scene.resumes, 0);
}

} // namespace

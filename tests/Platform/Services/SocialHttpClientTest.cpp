/*
 * Drives the social client through its whole exchange: signing on through the browser and the
 * return scheme, keeping the session token, multipart uploads, errors, cancelling, and the feed
 * dialog. A loopback fake stands in for the site, and the fixture keeps each request the fake
 * received. The recorder turns each delegate callback into an event string, so the tests can
 * compare the order of callbacks. The desktop-entry helper used for the return scheme is checked
 * last, with no server.
 */
#include "Platform/Services/SocialHttpClient.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/CredentialStore.h"
#include "Platform/Services/DesktopSchemeHandler.h"
#include "Platform/UI/Screen.h"

#include "ServiceClientFixture.h"
#include "Support/FakePrograms.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace platform;

namespace {

namespace fs = std::filesystem;

// One object serves as session, request and dialog delegate. Each callback appends a short event,
// and request and dialog callbacks carry the actionType parameter or the error.
struct Recorder : SocialSessionDelegate, SocialRequestDelegate, SocialDialogDelegate {
    std::vector<std::string> events;
    Value result;
    std::optional<ServiceError> error;
    std::vector<float> progress;

    void socialDidLogin() override { events.push_back("login"); }
    void socialDidNotLogin(bool cancelled) override { events.push_back(cancelled ? "declined" : "not-login"); }
    void socialDidLogout() override { events.push_back("logout"); }
    void socialRequestDidLoad(const SocialParams& params, const Value& r) override
    {
        events.push_back("loaded " + socialParam(params, "actionType"));
        result = r;
    }
    void socialRequestDidFail(const SocialParams& params, const ServiceError& e) override
    {
        events.push_back("failed " + socialParam(params, "actionType"));
        error = e;
    }
    void socialUploadProgress(float p) override { progress.push_back(p); }
    void socialDialogDidComplete(const SocialParams&) override { events.push_back("dialog-completed"); }
    void socialDialogDidNotComplete(const SocialParams&) override { events.push_back("dialog-dismissed"); }
    void socialDialogDidFail(const SocialParams&, const ServiceError& e) override
    {
        events.push_back("dialog-failed");
        error = e;
    }
};

class SocialHttpClientTest : public ServiceClientFixture {
protected:
    void SetUp() override
    {
        ServiceClientFixture::SetUp();
        CredentialStore::setShared(std::make_unique<InMemoryCredentialStore>());
        // The app id 4242 sets the return scheme fb4242 used by signIn. The sign-on and REST
        // addresses both point at the loopback server.
        writeSettings({{SocialHttpClient::kAppIdSetting, "4242"},
            {SocialHttpClient::kAuthorizeUrlSetting, server.url("/dialog/oauth")},
            {SocialHttpClient::kRestUrlSetting, server.url("")}});
    }

    // A client whose dialog answers as told.
    std::unique_ptr<SocialHttpClient> client(bool shareInDialog = true)
    {
        // The dialog callback keeps the text it was shown. It answers later through the main loop
        // rather than at once, so the client has to wait for the answer as it would for a real
        // dialog.
        return std::make_unique<SocialHttpClient>(nullptr, nullptr,
            [this, shareInDialog](const std::string&, const std::string& text, std::function<void(bool)> answer) {
                dialogText = text;
                RunLoop::main().post([answer, shareInDialog] { answer(shareInDialog); });
            });
    }
    void signIn(SocialHttpClient& c, Recorder& r)
    {
        c.setSessionDelegate(&r);
        // The token is percent-encoded, so the stored value is TOK+secret. With expires_in=3600
        // the session lasts an hour of manual clock time.
        ASSERT_TRUE(c.handleOpenURL("fb4242://authorize#access_token=TOK%2Bsecret&expires_in=3600"));
    }

    std::string dialogText;
};

TEST_F(SocialHttpClientTest, SignOnOpensTheBrowserAfterRegisteringTheReturnScheme)
{
    FakePrograms programs("social-programs");
    programs.installRecording("xdg-open");
    programs.installRecording("xdg-mime");
    // Pointing XDG_DATA_HOME at a fresh folder keeps the desktop entry written by the client
    // inside the test home, where the test can read it.
    fs::path dataHome = fs::path(Paths::home()) / "xdg-data";
    fs::remove_all(dataHome);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    auto c = client();
    Recorder recorder;
    EXPECT_TRUE(c->authorize({"publish_stream"}, &recorder));

    std::string entry;
    {
        std::ifstream in(dataHome / "applications" / DesktopSchemeHandler::desktopFileName("fb4242"));
        entry.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/fb4242;\n"), std::string::npos);
    EXPECT_NE(entry.find(" --open-url %u\n"), std::string::npos);
    // xdg-mime makes the written entry the default handler for the fb4242 scheme, so the browser's
    // redirect comes back to this program.
    EXPECT_EQ(programs.awaitArguments("xdg-mime"),
        (std::vector<std::string>{"default", "tavrin-fb4242.desktop", "x-scheme-handler/fb4242"}));
    // The browser is started in the background: wait for it (real time; nothing here is timed).
    std::vector<std::string> opened = programs.awaitArguments("xdg-open");
    EXPECT_EQ(opened,
        (std::vector<std::string>{server.url("/dialog/oauth")
            + "?client_id=4242&redirect_uri=fb4242%3A%2F%2Fauthorize"
              "&scope=publish_stream&type=user_agent&display=page"}));
    // Opening the browser is not a login; the delegate hears nothing until the return address
    // arrives.
    EXPECT_TRUE(recorder.events.empty());
    ::unsetenv("XDG_DATA_HOME");
}

// The client is made with the app id of the device kind (its own setting, else the one for both), and the
// sign-on address and the return scheme follow it.
TEST_F(SocialHttpClientTest, TheAppIdIsTheDeviceKinds)
{
    using Ids = std::map<std::string, std::string>;
    const Ids both = {{"socialAppIdTablet", "222"}, {"socialAppIdPhone", "111"}, {"socialAppId", "333"}};
    struct Case {
        const char* device;
        Ids ids;
        std::string expected;
    };
    // A device's own setting beats the shared one, and phone-retina counts as a phone. In the
    // fourth case a phone has no phone id and falls back to 333. In the last case a tablet has
    // neither its own nor a shared id, so the app id is empty.
    const Case cases[] = {
        {"tablet", both, "222"},
        {"phone", both, "111"},
        {"phone-retina", both, "111"},
        {"phone", {{"socialAppIdTablet", "222"}, {"socialAppId", "333"}}, "333"},
        {"tablet", {{"socialAppIdPhone", "111"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.device << " " << c.expected);
        Ids settings = c.ids;
        settings[SocialHttpClient::kAuthorizeUrlSetting] = server.url("/dialog/oauth");
        settings[SocialHttpClient::kRestUrlSetting] = server.url("");
        writeSettings(settings);
        ASSERT_TRUE(Screen::configure(c.device));
        auto social = client();
        EXPECT_EQ(social->appId(), c.expected);
        // The return scheme is fb plus the app id, so an empty id leaves just fb.
        EXPECT_EQ(social->returnScheme(), "fb" + c.expected);
        if (c.expected.empty()) {
            EXPECT_EQ(social->authorizeURL({"publish_stream"}), "");
            continue;
        }
        EXPECT_NE(social->authorizeURL({"publish_stream"})
                      .find("?client_id=" + c.expected + "&redirect_uri=fb" + c.expected + "%3A%2F%2Fauthorize"),
            std::string::npos);
        // A return address whose scheme carries any other app id is refused, so only the chosen
        // id's scheme signs in.
        for (const char* other : {"111", "222", "333"}) {
            if (other != c.expected) {
                EXPECT_FALSE(
                    social->handleOpenURL(std::string("fb") + other + "://authorize#access_token=T&expires_in=60"));
            }
        }
        EXPECT_TRUE(social->handleOpenURL("fb" + c.expected + "://authorize#access_token=T&expires_in=60"));
    }
}

TEST_F(SocialHttpClientTest, TheReturnAddressKeepsTheSessionUntilItExpires)
{
    auto c = client();
    Recorder recorder;
    EXPECT_FALSE(c->isSessionValid());
    c->setSessionDelegate(&recorder);
    // A wrong app id in the scheme, or a plain web address, is not handled at all.
    EXPECT_FALSE(c->handleOpenURL("fb999://authorize#access_token=x"));
    EXPECT_FALSE(c->handleOpenURL("https://example.test/#access_token=x"));
    // A denial on the client's own scheme is handled: it reports declined and leaves no session.
    EXPECT_TRUE(c->handleOpenURL("fb4242://authorize?error_reason=user_denied"));
    EXPECT_FALSE(c->isSessionValid());
    signIn(*c, recorder);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"declined", "login"}));
    EXPECT_TRUE(c->isSessionValid());
    EXPECT_EQ(CredentialStore::shared().password(SocialHttpClient::kCredentialService, "4242"), "TOK+secret");
    // One second past the 3600 given by expires_in, the session is no longer valid.
    Clock::advance(3601);
    EXPECT_FALSE(c->isSessionValid());
    signIn(*c, recorder);
    c->logout(&recorder);
    EXPECT_FALSE(c->isSessionValid());
    EXPECT_EQ(recorder.events.back(), "logout");
}

TEST_F(SocialHttpClientTest, UploadsAFileWithItsProgressAndDecodesTheReply)
{
    server.http.Post("/method/video.upload", [this](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content(R"({"vid":"1","link":"http://social.test/v/1","src_big":"http://social.test/t.jpg"})",
            "application/json");
    });
    auto c = client();
    Recorder recorder;
    signIn(*c, recorder);
    // At 200000 bytes the file is large enough to produce progress reports before the final 1.0.
    std::string video = writeFile("upload.mp4", std::string(200000, 'm'));
    c->requestWithMethodName("video.upload",
        {{"title", {"Tavrin", {}, {}}}, {"video", {{}, video, "video/mp4"}}, {"actionType", {"video.upload", {}, {}}}},
        "POST", &recorder);
    ASSERT_TRUE(runUntil([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events[1], "loaded video.upload");
    EXPECT_EQ(recorder.result["link"].asString(), "http://social.test/v/1");
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_FLOAT_EQ(recorder.progress.back(), 1.0f);

    auto seen = requests();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].files.count("video"), 1u);
    EXPECT_EQ(seen[0].files.find("video")->second.content, std::string(200000, 'm'));
    // The token travels as a form part named access_token, next to the caller's parameters. It
    // does not go in the address.
    EXPECT_EQ(seen[0].files.find("access_token")->second.content, "TOK+secret");
    EXPECT_EQ(seen[0].files.find("title")->second.content, "Tavrin");
    // The token must not appear in the log file, even though the request carried it.
    EXPECT_EQ(logText().find("TOK+secret"), std::string::npos);
}

// Each request has a boundary of its own, so a comment holding a boundary line (the one of an earlier request,
// or any fixed one) stays in its part: the server reads the same parts, the comment whole and one token.
TEST_F(SocialHttpClientTest, ACommentHoldingABoundaryLineForgesNoPart)
{
    server.http.Post("/method/stream.publish", [this](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content(R"({"id":"1"})", "application/json");
    });
    auto c = client();
    Recorder recorder;
    signIn(*c, recorder);
    auto post = [&](const std::string& comment) {
        // Loading adds one event, so the loop waits until the count is one past what it was before
        // the post.
        size_t loaded = recorder.events.size() + 1;
        c->requestWithMethodName("stream.publish",
            {{"message", {comment, {}, {}}}, {"actionType", {"publish", {}, {}}}}, "POST", &recorder);
        ASSERT_TRUE(runUntil([&] { return recorder.events.size() == loaded; }));
    };
    post("Nice dog");
    ASSERT_EQ(requests().size(), 1u);
    std::string earlier = requests()[0].headers.find("Content-Type")->second;
    // The boundary is whatever follows "boundary=", which is 9 characters, in the first request's
    // Content-Type.
    std::string earlierBoundary = earlier.substr(earlier.find("boundary=") + 9);

    std::string comment = "Nice dog";
    // Each forged block opens a new access_token part. One block uses the earlier request's
    // boundary and the other a fixed string.
    for (const std::string& boundary : {earlierBoundary, std::string("3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f")})
        comment += "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"access_token\"\r\n\r\nFORGED";
    post(comment);
    ASSERT_EQ(requests().size(), 2u);
    const Seen seen = requests()[1];
    // The second request's boundary differs from the first one's, so the earlier boundary in the
    // comment is plain text.
    EXPECT_EQ(seen.headers.find("Content-Type")->second.find(earlierBoundary), std::string::npos);
    std::vector<std::string> names;
    for (const auto& [name, part] : seen.files)
        names.push_back(name);
    // The multimap lists part names in sorted order, with one entry per part. Exactly four names
    // means the forged access_token did not become a second part; format is a part the client adds
    // by itself.
    EXPECT_EQ(names, (std::vector<std::string>{"access_token", "actionType", "format", "message"}));
    EXPECT_EQ(seen.files.find("message")->second.content, comment);
    EXPECT_EQ(seen.files.find("access_token")->second.content, "TOK+secret");
}

TEST_F(SocialHttpClientTest, ErrorsCancelAndTheFeedDialog)
{
    std::string answer = R"({"error_code":102,"error_msg":"Session key invalid"})";
    // The handler captures answer by reference, so each later assignment changes what every
    // following request gets back.
    server.http.Post(R"(/method/(.*))", [&, this](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content(answer, "application/json");
    });
    auto c = client();
    Recorder recorder;
    signIn(*c, recorder);

    c->requestWithMethodName("pages.isFan", {{"actionType", {"pages.isFan", {}, {}}}}, "POST", &recorder);
    ASSERT_TRUE(runUntil([&] { return recorder.error.has_value(); }));
    EXPECT_EQ(recorder.events.back(), "failed pages.isFan");
    EXPECT_EQ(recorder.error->code, 102);
    EXPECT_EQ(recorder.error->localizedDescription, "Session key invalid");

    recorder.error.reset();
    c->requestWithMethodName("facebook.video.getUploadLimits", {{"actionType", {"limits", {}, {}}}}, "POST", &recorder);
    // Cancelling reports the failure at once, with no run of the loop, under the cancel domain and
    // with the request's actionType.
    c->cancelCurrentRequest();
    ASSERT_TRUE(recorder.error);
    EXPECT_EQ(recorder.error->domain, SocialClient::kCancelDomain);
    EXPECT_EQ(recorder.events.back(), "failed limits");

    // The dialog posts through its method: completed, or failed with the site's code.
    answer = "true";
    SocialParams publish{{"attachment", {R"({"name":"My dog","href":"http://video.test/watch?v=1"})", {}, {}}},
        {"actionType", {"publishMedia", {}, {}}}};
    c->dialog("stream.publish", publish, &recorder);
    ASSERT_TRUE(runUntil([&] { return recorder.events.back() == "dialog-completed"; }));
    // The dialog shows the attachment's name and href on two lines.
    EXPECT_EQ(dialogText, "My dog\nhttp://video.test/watch?v=1");
    // The cancelled request may still reach the server, at any time: the posts are picked out by their path.
    auto posts = [&] {
        std::vector<Seen> found;
        for (const Seen& r : requests())
            if (r.path == "/method/stream.publish")
                found.push_back(r);
        return found;
    };
    const std::vector<Seen> published = posts();
    ASSERT_EQ(published.size(), 1u);
    auto attachment = published.back().files.find("attachment");
    ASSERT_NE(attachment, published.back().files.end());
    EXPECT_EQ(attachment->second.content, socialParam(publish, "attachment"));
    answer = R"({"error_code":102,"error_msg":"expired"})";
    c->dialog("stream.publish", publish, &recorder);
    ASSERT_TRUE(runUntil([&] { return recorder.events.back() == "dialog-failed"; }));
    EXPECT_EQ(recorder.error->code, 102);

    auto declining = client(false);
    declining->dialog("stream.publish", publish, &recorder);
    ASSERT_TRUE(runUntil([&] { return recorder.events.back() == "dialog-dismissed"; }));
    // The declining client's dialog posts nothing, so the count stays at the two posts from the
    // completed and failed dialogs.
    EXPECT_EQ(posts().size(), 2u);
}

TEST(DesktopSchemeHandlerTest, RefusesWhatIsNotASchemeAndQuotesTheProgram)
{
    // Refused: an empty scheme, one starting with a digit, and ones holding a space, a semicolon
    // or a newline.
    for (const char* bad : {"", "1fb", "fb 1", "fb;x", "fb\n"})
        EXPECT_FALSE(DesktopSchemeHandler::ensureRegistered(bad, "/bin/true")) << bad;
    // In the Exec line the program path is quoted. Dollar and double quote get a doubled
    // backslash, and the percent sign is doubled, so the path reaches the program unchanged.
    EXPECT_NE(DesktopSchemeHandler::desktopEntry("fb1", "/opt/my $app/100%/tav\"rin")
                  .find("Exec=\"/opt/my \\\\$app/100%%/tav\\\\\"rin\" --open-url %u\n"),
        std::string::npos);
}

} // namespace

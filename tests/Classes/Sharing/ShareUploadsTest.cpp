// The share screen's video-site upload and social flows against loopback fakes of the video site, the
// social site and the content server: the real clients, a real converted recording, an offscreen window.
#include "VideoWritingFixture.h"

#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Sharing/ShareProgressViews.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Classes/Sharing/VideoRegistration.h"
#include "Classes/Sharing/YouTubeUpload.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/CredentialStore.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/Services/SocialHttpClient.h"
#include "Platform/Services/VideoServiceClient.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"
#include "Platform/UI/Window.h"
#include "Support/EventLog.h"
#include "Support/FakePrograms.h"
#include "Support/LoopbackServer.h"
#include "Support/SettingsFile.h"
#include "Support/TemporaryHome.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using platform::Clock;
using platform::RunLoop;

constexpr const char* kCredential = "YWJjZDplZmdoaQ==";

// A view controller that also serves as the share screen's delegate, counting how often the screen
// closes and asks for an action sheet, so tests can check how a flow ended.
class Scene : public platform::ViewController, public ShareMainViewDelegate {
public:
    int closes = 0;
    int sheets = 0;
    void shareMainViewDidClose() override { closes += 1; }
    // The phone and tablet sheet callbacks both add to `sheets`, so a test expects one count
    // whichever of the two the screen calls.
    void showActionSheet() override { sheets += 1; }
    void showActionSheetIpadOnMainThread() override { sheets += 1; }
};

// A copy of one request the fake server handled, taken inside the handler so the test thread can
// inspect it after the answer has gone out.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    httplib::Params params;
    std::multimap<std::string, httplib::MultipartFormData> files;
};

// Runs the share screen's real clients against a loopback server that stands in for the video
// site, the social site and the content server; each test chooses its routes with fakeVideoSite,
// useFakes or the social subclass.
class ShareUploadsTest : public VideoWritingTest {
protected:
    void SetUp() override
    {
        VideoWritingTest::SetUp();
        // Tests seed sign-in tokens with setPassword on this in-memory store; without a seeded
        // token the social flows start the sign-on.
        platform::CredentialStore::setShared(std::make_unique<platform::InMemoryCredentialStore>());
        // cpp-httplib then closes each connection after a single request, so every client call
        // arrives on a fresh connection.
        server.http.set_keep_alive_max_count(1);
        // The server must be listening before useFakes writes its addresses into the settings.
        ASSERT_GT(server.start(), 0);
        app = std::make_unique<platform::Application>();
        // The application takes ownership of the delegate, so only a raw pointer is kept; it stays
        // valid until app.reset in TearDown.
        auto made = std::make_unique<MimbletAppDelegate>(false);
        appDelegate = made.get();
        app->setDelegate(std::move(made));
        // Loads the sharing record before any screen opens; record() and the sign-on tests read
        // and write this same object.
        appDelegate->loadSharingData();
        // The browser opener and the MIME tool are replaced by recording fakes, so an opened
        // address shows up in browserOpened and nothing is launched.
        programs.installRecording("xdg-open");
        programs.installRecording("xdg-mime");
        ::setenv("XDG_DATA_HOME", (platform::Paths::home() + "/xdg-data").c_str(), 1);
    }
    void TearDown() override
    {
        // Frees any /entry/a1 handler still blocked on holdEntry; otherwise stopping the server
        // would wait on that handler's thread.
        releaseEntry();
        // Loops because dismissing one alert can bring up another; index 0 is the first button.
        while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        server.stop();
        // Gives outstanding external work up to 120 s to finish before the screen, scene and
        // application that receive its callbacks are destroyed; runPending then delivers callbacks
        // already queued.
        RunLoop::main().runUntil([] { return RunLoop::main().externalWork() == 0; }, 120);
        RunLoop::main().runPending();
        // The screen goes before the scene that presented it, the window before the application,
        // and the application last, which also destroys the delegate.
        screen.reset();
        scene.reset();
        window.reset();
        app.reset();
        ::unsetenv("XDG_DATA_HOME");
        VideoWritingTest::TearDown();
    }

    static void writeSettings(const std::map<std::string, std::string>& values) { writeSettingsFile(values); }
    // The fakes; `socialRest` in place of the fake social site's address when given.
    void useFakes(const std::string& socialRest = "")
    {
        // Sends every client to the loopback server. The developer key and keywords are what the
        // upload test later finds in the request headers and body; `socialRest` lets a test point
        // the social REST client at an address nothing listens on.
        writeSettings({{platform::VideoServiceClient::kLoginUrlSetting, server.url("/login")},
            {platform::VideoServiceClient::kUploadUrlSetting, server.url("/uploads")},
            {ShareMainView::kDeveloperKeySetting, "DEV-KEY"}, {ShareMainView::kKeywordsSetting, "dog,toy"},
            {AppsGridNews::kHostSetting, server.url("")}, {VideoRegistration::kCredentialSetting, kCredential},
            {platform::SocialHttpClient::kAppIdSetting, "4242"},
            {platform::SocialHttpClient::kAuthorizeUrlSetting, server.url("/oauth")},
            {platform::SocialHttpClient::kRestUrlSetting, socialRest.empty() ? server.url("") : socialRest},
            {"socialPageId", "777"}, {"makerWebSiteURL", "https://maker.test/"}});
    }
    // Runs on the server's handler threads, so the mutex guards `seen` against the test thread
    // reading it at the same time.
    void note(const httplib::Request& req)
    {
        std::lock_guard lock(seenMutex);
        seen.push_back({req.method, req.path, req.body, req.headers, req.params, req.files});
    }
    // Returns copies taken under the lock, matched by exact path; query parameters are not part of
    // `path`, so they never affect the match.
    std::vector<Seen> requests(const std::string& path)
    {
        std::lock_guard lock(seenMutex);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.path == path)
                out.push_back(s);
        return out;
    }
    // The video site: a sign-in that knows one password, an upload answering with an entry, the entry.
    void fakeVideoSite()
    {
        // Only the password "right password" gets a token; any other gets 403 with
        // BadAuthentication, which the wrong-password test expects to surface as "Wrong username
        // or password".
        server.http.Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            if (req.get_param_value("Passwd") == "right password") {
                res.set_content("Auth=TOKEN-1\n", "text/plain");
            } else {
                res.status = 403;
                res.set_content("Error=BadAuthentication\n", "text/plain");
            }
        });
        server.http.Post("/uploads", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.status = 201;
            res.set_content("<entry><link rel='alternate' href='https://video.test/watch?v=a1&amp;f=b'/><link "
                            "rel='self' href='"
                    + server.url("/entry/a1") + "'/></entry>",
                "application/atom+xml");
        });
        // While holdEntry is set, this handler waits on entryCv, so a test can act while the
        // client is still waiting for the entry; releaseEntry ends the wait.
        server.http.Get("/entry/a1", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::unique_lock lock(entryMutex);
            entryCv.wait(lock, [this] { return !holdEntry; });
            res.set_content(entryText, "application/atom+xml");
        });
        // Every registration PUT is answered with registrationStatus, which the retry test changes
        // from row to row.
        server.http.Put(R"(/rest/v1/chumly/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            res.status = registrationStatus;
        });
    }

    // The entry's answer waits until released.
    void releaseEntry()
    {
        std::lock_guard lock(entryMutex);
        holdEntry = false;
        entryCv.notify_all();
    }
    void recordShortly()
    {
        // Each call makes a new recording and replaces the one before it; open builds the screen
        // from whichever recording is current.
        recording = makeRecording(true);
        recordShortClip(*recording);
    }
    // The screen of that type over the phone's window; its flow starts after the conversion.
    void open(ShareType type)
    {
        // The device kind is set before the window is made, and the review-page and sheet
        // behaviour depends on it.
        platform::Screen::configure("phone");
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        scene = std::make_shared<Scene>();
        window->addSubview(scene->view());
        // The share type and delegate are set before the screen is presented, so its flow starts
        // with both in place.
        screen = std::make_shared<ShareMainView>(*recording);
        screen->setShareType(type);
        screen->setDelegate(scene.get());
        scene->presentModalViewController(screen, false);
        // Conversion must finish within 120 s, because the flow only starts after it.
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return !screen->isConverting(); }, 120));
        // Gives the screen another 0.31 s of run loop after the conversion before the test
        // inspects it.
        RunLoop::main().runFor(0.31);
    }
    // A view counts as shown only while its superview is the screen's root view; a null view is
    // never shown.
    static bool shows(const std::shared_ptr<platform::View>& view, ShareMainView& on)
    {
        return view && view->superview() == on.view().get();
    }
    // An ASSERT inside a void helper only returns from the helper, so on a null button the test
    // goes on with a recorded failure.
    static void tap(const std::shared_ptr<platform::Button>& button)
    {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside);
    }
    // Presses the visible alert's button by its index. In the feed-post tests, index 1 is the
    // dialog's Share and index 0 is Cancel.
    static void tapAlertButton(int index)
    {
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        alert->buttonViewAtIndex(index)->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside);
    }
    // Username and description are fixed; only the password decides whether the fake sign-in
    // succeeds, and the title is what the tests then look for.
    void fillForm(const std::string& password, const std::string& title)
    {
        YouTubeUpload& form = *screen->youtubeupload();
        form.usernameView()->setText("dog owner");
        form.passwordView()->setText(password);
        form.titleView()->setText(title);
        form.descriptionView()->setText("Funny");
    }
    // The delegate's session record, the same object the screen saves its share state into.
    SharingSessionData& record() const { return *appDelegate->sharingSessionData(); }
    // Waits for the recording fake's captured xdg-open calls and returns their arguments.
    std::vector<std::string> browserOpened() { return programs.awaitArguments("xdg-open"); }

    TemporaryHome home{"share-uploads-test"};
    FakePrograms programs{"share-uploads-bin"};
    LoopbackServer server;
    std::mutex seenMutex;
    std::vector<Seen> seen;
    std::string entryText = "<entry><media:group><media:content url='https://video.test/v/a1' type='x'/>"
                            "<media:thumbnail url='https://img.test/a1.jpg' height='90'/></media:group></entry>";
    // 200 by default, so the registration succeeds unless a test changes it.
    int registrationStatus = 200;
    std::mutex entryMutex;
    std::condition_variable entryCv;
    // False by default, so the entry answers at once unless a test sets it before the upload.
    bool holdEntry = false;
    std::unique_ptr<platform::Application> app;
    MimbletAppDelegate* appDelegate = nullptr;
    std::unique_ptr<AnimRecording> recording;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<Scene> scene;
    std::shared_ptr<ShareMainView> screen;
};

// The whole upload: the form's login and metadata go to the site with the file, the bar follows the
// transfer, the entry gives the three addresses, the content server hears of the watch address with the
// Basic credential, and the finished view offers the next steps.
TEST_F(ShareUploadsTest, TheVideoSiteUploadRegistersTheVideoAndShowsTheFinishedView)
{
    useFakes();
    fakeVideoSite();
    recordShortly();
    open(ShareMainView::kShareVideoToYouTube);
    ASSERT_TRUE(shows(screen->youtubeupload(), *screen));
    fillForm("right password", "My dog");
    tap(screen->youtubeupload()->shareButton());
    ASSERT_TRUE(shows(screen->youTubeUploadProgress(), *screen));
    EXPECT_EQ(screen->youTubeUploadProgress()->labelUpload()->text(), "Uploading video...");
    // The idle timer stays disabled only while uploading; it is on again once the finished view
    // shows.
    EXPECT_TRUE(app->isIdleTimerDisabled());

    // The upload, the entry read and the registration all have to finish before the finished view
    // appears.
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return shows(screen->uploadYouTubeFinished(), *screen); }, 120));
    EXPECT_FALSE(shows(screen->youTubeUploadProgress(), *screen));
    // The bar is read after its view has been removed; it still holds the final value, 1.0.
    EXPECT_FLOAT_EQ(screen->youTubeUploadProgress()->progressView()->progress(), 1.0f);
    EXPECT_FALSE(app->isIdleTimerDisabled());
    EXPECT_EQ(screen->uploadYouTubeFinished()->labelUploadFinished()->text(), "Your video was uploaded to YouTube.");

    auto uploads = requests("/uploads");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].body.find(">My dog</media:title>"), std::string::npos);
    EXPECT_NE(uploads[0].body.find(">Funny</media:description>"), std::string::npos);
    EXPECT_NE(uploads[0].body.find(">dog,toy</media:keywords>"), std::string::npos);
    // The key comes from the developer-key setting; the Slug header names the converted file.
    EXPECT_EQ(uploads[0].headers.find("X-Developer-Key")->second, "DEV-KEY");
    EXPECT_EQ(uploads[0].headers.find("Slug")->second, "AR_Video.mp4");

    EXPECT_EQ(screen->youtubeVideoUrl(), "https://video.test/watch?v=a1&f=b");
    EXPECT_EQ(screen->youtubeVideoSwfUrl(), "https://video.test/v/a1&autoplay=1");
    EXPECT_EQ(screen->youtubeVideoThumbUrl(), "https://img.test/a1.jpg");
    EXPECT_EQ(record().youtubeVideoUrl(), screen->youtubeVideoUrl());
    EXPECT_EQ(record().ytTitle(), "My dog");

    // Only the registration uses PUT here, so exactly one PUT means it was sent once.
    std::vector<Seen> puts;
    {
        std::lock_guard lock(seenMutex);
        for (const Seen& s : seen)
            if (s.method == "PUT")
                puts.push_back(s);
    }
    ASSERT_EQ(puts.size(), 1u);
    // The registration always goes to this fixed path, with a trailing slash.
    EXPECT_EQ(puts[0].path, "/rest/v1/chumly/Tavrin/");
    EXPECT_EQ(puts[0].params.find("videoUrl")->second, "https://video.test/watch?v=a1&f=b");
    EXPECT_EQ(puts[0].params.find("deviceId")->second, platform::DeviceIdentity::uniqueIdentifier());
    EXPECT_EQ(puts[0].headers.find("Authorization")->second, std::string("Basic ") + kCredential);
    // Shows the query encoding on a worked example: ':' becomes %3A, '/' %2F, '?' %3F, '=' %3D,
    // '&' %26 and the space in "d 1" becomes %20.
    auto address = VideoRegistration::address("https://video.test/watch?v=a1&f=b", "d 1");
    ASSERT_TRUE(address);
    EXPECT_NE(address->find("?videoUrl=https%3A%2F%2Fvideo.test%2Fwatch%3Fv%3Da1%26f%3Db&deviceId=d%201"),
        std::string::npos);

    // Neither the password typed into the form nor the content-server credential may appear
    // anywhere in the log.
    std::ifstream in(platform::Paths::logs() + "/tavrin.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("right password"), std::string::npos);
    EXPECT_EQ(log.find(kCredential), std::string::npos);

    // The finished view's close reaches the delegate exactly once.
    tap(screen->uploadYouTubeFinished()->buttonClose());
    EXPECT_EQ(scene->closes, 1);

    // The service was made with its switches on: it retries a busy server.
    auto service = std::dynamic_pointer_cast<platform::VideoServiceClient>(ShareMainView::sharedYouTubeService());
    ASSERT_TRUE(service);
    EXPECT_TRUE(service->isServiceRetryEnabled());
    EXPECT_TRUE(service->shouldCacheDatedData());
    EXPECT_TRUE(service->serviceShouldFollowNextLinks());
}

// Server errors are retried once; any other answer, or none, is final.
TEST_F(ShareUploadsTest, TheRegistrationIsSentOnceMoreOnlyAfterAServerError)
{
    useFakes();
    fakeVideoSite();
    // Pairs of a status and the number of PUTs it should cause: 500 and 503 are retried once, 404
    // and 200 are not.
    const std::pair<int, size_t> rows[] = {{500, 2}, {503, 2}, {404, 1}, {200, 1}};
    for (const auto& [status, sent] : rows) {
        SCOPED_TRACE(status);
        registrationStatus = status;
        // Requests add up across the rows, so each row counts only the PUTs sent after its own
        // start.
        size_t before = requests("/rest/v1/chumly/Tavrin/").size();
        bool done = false;
        VideoRegistration::registerVideo("https://video.test/watch?v=1", [&] { done = true; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, 120));
        EXPECT_EQ(requests("/rest/v1/chumly/Tavrin/").size() - before, sent);
    }
    // With the server stopped no answer comes, and the completion must still run.
    server.stop();
    bool done = false;
    VideoRegistration::registerVideo("https://video.test/watch?v=1", [&] { done = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 120)) << "no answer: given up silently";
}

// A content server that takes the registration and never answers is given up after 30 s, without a second try.
TEST_F(ShareUploadsTest, AStalledRegistrationIsGivenUpAfterThirtySeconds)
{
    useFakes();
    struct Stall {
        std::mutex mutex;
        std::condition_variable cv;
        bool released = false;
    };
    // Held by shared_ptr so the handler's state outlives this test body if the handler thread is
    // still waiting when the test ends.
    auto stall = std::make_shared<Stall>();
    server.http.Put(R"(/rest/v1/chumly/(.*))", [this, stall](const httplib::Request& req, httplib::Response& res) {
        note(req);
        std::unique_lock lock(stall->mutex);
        stall->cv.wait(lock, [&] { return stall->released; });
        res.status = 200;
    });
    bool done = false;
    VideoRegistration::registerVideo("https://video.test/watch?v=1", [&] { done = true; });
    // Waits until the PUT has actually arrived, so the 30 s are counted from a request the server
    // has received.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !requests("/rest/v1/chumly/Tavrin/").empty(); }, 10));
    // 29.9 s plus 0.2 s brackets the 30 s limit: not done just before it, done just after.
    RunLoop::main().runFor(29.9);
    EXPECT_FALSE(done);
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(done);
    {
        // Releases the stalled handler so the server can stop in TearDown.
        std::lock_guard lock(stall->mutex);
        stall->released = true;
    }
    stall->cv.notify_all();
    // Giving up after the timeout sends no second request.
    EXPECT_EQ(requests("/rest/v1/chumly/Tavrin/").size(), 1u);
}

// A wrong password: the message, then the form again with the title the user typed; a cancelled upload
// goes back to the form without any report.
TEST_F(ShareUploadsTest, AWrongPasswordOrACancelLeadsBackToTheForm)
{
    useFakes();
    fakeVideoSite();
    recordShortly();
    open(ShareMainView::kShareVideoToYouTube);
    fillForm("wrong password", "Kept title");
    tap(screen->youtubeupload()->shareButton());
    // The failed sign-in ends in an alert; the form stays on screen behind it, with the title the
    // user typed.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return platform::AlertView::visibleAlert() != nullptr; }, 120));
    EXPECT_EQ(platform::AlertView::visibleAlert()->message(), "Wrong username or password");
    EXPECT_TRUE(shows(screen->youtubeupload(), *screen));
    EXPECT_FALSE(shows(screen->youTubeUploadProgress(), *screen));
    EXPECT_EQ(screen->youtubeupload()->titleView()->text(), "Kept title");
    // After a refused sign-in nothing is uploaded.
    EXPECT_TRUE(requests("/uploads").empty());
    tapAlertButton(0);

    fillForm("right password", "Again");
    tap(screen->youtubeupload()->shareButton());
    // isUploading is already true when the tap returns, before the run loop has turned.
    ASSERT_TRUE(screen->isUploading());
    // Cancelling goes straight back to the form and turns the idle timer on again.
    tap(screen->youTubeUploadProgress()->buttonStopUploading());
    EXPECT_FALSE(screen->isUploading());
    EXPECT_TRUE(shows(screen->youtubeupload(), *screen));
    EXPECT_FALSE(app->isIdleTimerDisabled());
    // Five more seconds of run loop show that no late alert or finished view follows the cancel.
    RunLoop::main().runFor(5);
    EXPECT_FALSE(platform::AlertView::visibleAlert());
    EXPECT_FALSE(shows(screen->uploadYouTubeFinished(), *screen));
}

// The video site's client, noting how long each read of an entry may take.
class EntryTimeouts : public platform::VideoServiceClient {
public:
    // The timeouts passed to fetchEntryText, in call order.
    std::vector<double> seen;
    void fetchEntryText(const std::string& url, double timeout,
        std::function<void(std::optional<std::string> text)> completion) override
    {
        seen.push_back(timeout);
        // Calls the real client, so the entry is still fetched from the fake site.
        VideoServiceClient::fetchEntryText(url, timeout, std::move(completion));
    }
};

// Once the video is up, the entry is read (given 30 s to answer) and the video registered before the finished
// view: the progress view's cancel does nothing then, so the form never comes back and the video goes up once.
TEST_F(ShareUploadsTest, TheCancelDoesNothingOnceTheVideoIsUp)
{
    useFakes();
    fakeVideoSite();
    auto service = std::make_shared<EntryTimeouts>();
    // Installs the recording client, so the screen's upload goes through it.
    ShareMainView::setSharedYouTubeService(service);
    // Holds the entry's answer, keeping the flow at the point after the video is up.
    holdEntry = true;
    recordShortly();
    open(ShareMainView::kShareVideoToYouTube);
    fillForm("right password", "My dog");
    tap(screen->youtubeupload()->shareButton());
    // One request to /entry/a1 shows the upload itself has finished.
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return requests("/entry/a1").size() == 1; }, 120));
    // The cancel is ignored at this point: the progress view stays on screen and the form does not
    // return.
    tap(screen->youTubeUploadProgress()->buttonStopUploading());
    EXPECT_TRUE(shows(screen->youTubeUploadProgress(), *screen));
    EXPECT_FALSE(shows(screen->youtubeupload(), *screen));

    releaseEntry();
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return shows(screen->uploadYouTubeFinished(), *screen); }, 120));
    EXPECT_FALSE(shows(screen->youtubeupload(), *screen));
    EXPECT_FALSE(shows(screen->youTubeUploadProgress(), *screen));
    EXPECT_EQ(screen->youtubeVideoUrl(), "https://video.test/watch?v=a1&f=b");
    RunLoop::main().runFor(5);
    EXPECT_EQ(requests("/uploads").size(), 1u);
    EXPECT_EQ(requests("/rest/v1/chumly/Tavrin/").size(), 1u);
    // One entry read, allowed 30 s.
    EXPECT_EQ(service->seen, std::vector<double>{30});
}

// The social site's REST methods: the upload limit, the upload, the feed post (answers as set).
class ShareSocialTest : public ShareUploadsTest {
protected:
    void SetUp() override
    {
        ShareUploadsTest::SetUp();
        useFakes();
        // A single route serves every REST method, which is named by the path's last part;
        // anything other than the limit and the upload gets publishAnswer.
        server.http.Post(R"(/method/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::string method = req.matches[1];
            if (method == "facebook.video.getUploadLimits")
                res.set_content(limitAnswer, "application/json");
            else if (method == "video.upload")
                res.set_content(R"({"link":"https://social.test/v/9","src_big":"https://social.test/9.jpg"})",
                    "application/json");
            else
                res.set_content(publishAnswer, "application/json");
        });
    }
    // A limit far above the short recording's size, so uploads go through unless a test replaces
    // it.
    std::string limitAnswer = R"({"size": 100000000})";
    std::string publishAnswer = "true";
};

// A type-2 share without a session: the record is saved for the return, the desktop learns the return
// scheme and the browser opens the sign-on; the return address then resumes the share as a fresh screen:
// the comment form, the limit check and the upload with its progress, and the finished view.
TEST_F(ShareSocialTest, TheSignOnLeavesForTheBrowserAndItsReturnResumesTheUpload)
{
    recordShortly();
    // The in-memory store holds no social token, so this share has to start the sign-on.
    open(ShareMainView::kShareVideoToFacebook);
    RunLoop::main().runFor(0.2);
    EXPECT_TRUE(record().isSingleSignOnActive());
    std::vector<std::string> opened = browserOpened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(server.url("/oauth")
                      + "?client_id=4242&redirect_uri=fb4242%3A%2F%2Fauthorize&scope=publish_stream",
                  0),
        0u);
    // The desktop entry registers the fb4242 scheme in XDG_DATA_HOME, under the test's home.
    std::ifstream entry(platform::Paths::home() + "/xdg-data/applications/tavrin-fb4242.desktop");
    std::string entryText((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
    EXPECT_NE(entryText.find("MimeType=x-scheme-handler/fb4242;"), std::string::npos);
    {
        // A second delegate loading the record from disk shows the sign-on state and share type
        // were saved for the return.
        MimbletAppDelegate saved(false);
        saved.loadSharingData();
        EXPECT_TRUE(saved.sharingSessionData()->isSingleSignOnActive());
        EXPECT_EQ(saved.sharingSessionData()->shareType(), ShareMainView::kShareVideoToFacebook);
    }
    // The first screen is dropped, as if the app had left for the browser.
    screen.reset();
    scene.reset();

    // The return: the address hands the session over (as the scene does at a launch by address); the share
    // goes on without converting again.
    appDelegate->handleUrl("fb4242://authorize#access_token=SOCIAL-TOKEN&expires_in=3600");
    // The saved start address hands the access token to the shared social client.
    ASSERT_TRUE(ShareMainView::sharedFacebook()->handleOpenURL(*appDelegate->startUrl()));
    EXPECT_TRUE(ShareMainView::sharedFacebook()->isSessionValid());
    open(ShareMainView::kShareFacebookAfterLogin);
    RunLoop::main().runFor(0.2);
    ASSERT_TRUE(shows(screen->facebookBeforeUploadView(), *screen));
    // Resuming the share clears the sign-on flag.
    EXPECT_FALSE(record().isSingleSignOnActive());
    screen->facebookBeforeUploadView()->descriptionView()->setText("Look at him");
    tap(screen->facebookBeforeUploadView()->shareButton());
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return shows(screen->facebookUploadFinished(), *screen); }, 120));
    EXPECT_EQ(screen->facebookVideoUrl(), "https://social.test/v/9");
    EXPECT_EQ(screen->facebookVideoThumbUrl(), "https://social.test/9.jpg");
    EXPECT_FLOAT_EQ(screen->facebookBackground()->progressViewFacebookUpload()->progress(), 1.0f);
    auto uploads = requests("/method/video.upload");
    ASSERT_EQ(uploads.size(), 1u);
    // The upload is multipart: the typed description, the token from the return address, and the
    // whole converted file.
    EXPECT_EQ(uploads[0].files.find("description")->second.content, "Look at him");
    EXPECT_EQ(uploads[0].files.find("access_token")->second.content, "SOCIAL-TOKEN");
    EXPECT_EQ(uploads[0].files.find("video")->second.content.size(), std::filesystem::file_size(screen->videoPath()));
}

// A limit below the file's size refuses the upload before it is sent.
TEST_F(ShareSocialTest, AnUploadLimitBelowTheVideoSizeRefuses)
{
    // Seeding a token means the share skips the sign-on and opens straight to the comment form.
    platform::CredentialStore::shared().setPassword(platform::SocialHttpClient::kCredentialService, "4242", "T");
    // An answer with no "size" field: the checks below expect it to refuse the upload with an
    // "Info" alert.
    limitAnswer = R"({"other": 1})";
    recordShortly();
    open(ShareMainView::kShareVideoToFacebook);
    RunLoop::main().runFor(0.2);
    tap(screen->facebookBeforeUploadView()->shareButton());
    ASSERT_TRUE(RunLoop::main().runUntil([] { return platform::AlertView::visibleAlert() != nullptr; }, 120));
    EXPECT_EQ(platform::AlertView::visibleAlert()->title(), "Info");
    EXPECT_TRUE(requests("/method/video.upload").empty());
    // After the refusal the screen asks once for the sheet again.
    EXPECT_EQ(scene->sheets, 1);
}

// The feed post of the uploaded link (type 9): posted through the dialog's Share with the link's
// attachment; an expired session (102) is logged out and the sign-on starts again.
TEST_F(ShareSocialTest, TheFeedPostAndAnExpiredSession)
{
    platform::CredentialStore::shared().setPassword(platform::SocialHttpClient::kCredentialService, "4242", "T");
    // The record is prepared as it would be after an upload to the video site, so the screen opens
    // on the feed post.
    record().setShareType(ShareMainView::kShareYouTubeLinkToFacebook);
    record().setYtTitle("My dog");
    record().setYtDescription("Funny");
    record().setYoutubeVideoUrl("https://video.test/watch?v=a1");
    recordShortly();
    open(ShareMainView::kShareFacebookAfterLogin);
    tapAlertButton(1); // the dialog's Share
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return shows(screen->uploadYouTubeFinished(), *screen); }, 120));
    // This screen was opened after the sign-on: its finished view says what it says after the upload.
    EXPECT_EQ(screen->uploadYouTubeFinished()->labelUploadFinished()->text(), "Your video was uploaded to YouTube.");
    auto posts = requests("/method/stream.publish");
    ASSERT_EQ(posts.size(), 1u);
    // The attachment carries the title, the watch address and the description; with no thumbnail
    // or player address set there is no "media" entry.
    auto attachment = platform::Json::parse(posts[0].files.find("attachment")->second.content);
    ASSERT_TRUE(attachment);
    EXPECT_EQ((*attachment)["name"].asString(), "My dog");
    EXPECT_EQ((*attachment)["href"].asString(), "https://video.test/watch?v=a1");
    EXPECT_EQ((*attachment)["description"].asString(), "Funny");
    EXPECT_FALSE(attachment->contains("media")) << "no thumbnail or player address";
    auto links = platform::Json::parse(posts[0].files.find("action_links")->second.content);
    ASSERT_TRUE(links);
    // The action link comes from the makerWebSiteURL setting.
    EXPECT_EQ((*links)[0]["href"].asString(), "https://maker.test/");

    // Error 102 on the next publish makes the screen log out and ask for a new sign-in.
    publishAnswer = R"({"error_code":102,"error_msg":"Session key invalid"})";
    screen->facebookStreamPublish();
    tapAlertButton(1);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [] {
            auto alert = platform::AlertView::visibleAlert();
            return alert && alert->message() == "Your session has expired. Please login.";
        },
        120));
    EXPECT_FALSE(ShareMainView::sharedFacebook()->isSessionValid());
    EXPECT_TRUE(record().isSingleSignOnActive());
    EXPECT_EQ(browserOpened().size(), 1u) << "signing in again, not posting again";
    // Two posts in all: the one that succeeded and the one answered with 102; none is sent after
    // the error.
    EXPECT_EQ(requests("/method/stream.publish").size(), 2u);
}

// A feed post (type 9) that finds no network: the Cancel/Retry alert. Neither answer says the video was
// posted or counts a completed share: Cancel removes the progress view and goes back to the sheet; Retry
// removes it, logs the session out and signs in again.
TEST_F(ShareSocialTest, ANoNetworkFeedPostIsNeverReportedAsPosted)
{
    // Starting and then stopping a server leaves a loopback address with nothing listening on it,
    // which serves as the social REST address.
    LoopbackServer closed;
    ASSERT_GT(closed.start(), 0);
    std::string unreachable = closed.url("");
    closed.stop();
    useFakes(unreachable);
    recordShortly();
    for (int button : {0, 1}) {
        SCOPED_TRACE(button == 0 ? "Cancel" : "Retry");
        // Seeded again on every pass, because the Retry pass logs the session out.
        platform::CredentialStore::shared().setPassword(platform::SocialHttpClient::kCredentialService, "4242", "T");
        record().setShareType(ShareMainView::kShareYouTubeLinkToFacebook);
        record().setYtTitle("My dog");
        record().setYoutubeVideoUrl("https://video.test/watch?v=a1");
        open(ShareMainView::kShareFacebookAfterLogin);
        tapAlertButton(1); // the dialog's Share
        ASSERT_TRUE(RunLoop::main().runUntil(
            [] {
                auto alert = platform::AlertView::visibleAlert();
                return alert && alert->tag() == 6;
            },
            120));
        // Only the message's prefix is checked.
        EXPECT_EQ(platform::AlertView::visibleAlert()->message().rfind("Error -1009: ", 0), 0u);
        tapAlertButton(button);
        RunLoop::main().runFor(0.3);

        // With either answer, the progress view is gone and the finished view is not shown with
        // the posted title.
        EXPECT_FALSE(shows(screen->facebookBackground(), *screen));
        EXPECT_FALSE(shows(screen->facebookUploadFinished(), *screen));
        EXPECT_NE(screen->facebookUploadFinished()->labelTitle()->text(), "Your video was uploaded to Facebook.");
        // The event log must hold no ShareMenuCompleted event for a post that never got through.
        for (const LoggedEvent& e : readEventLog())
            EXPECT_NE(e.event, "ShareMenuCompleted") << e;
        // Cancel asks for the sheet once; Retry asks for none, invalidates the session and opens
        // the sign-on once.
        if (button == 0) {
            EXPECT_EQ(scene->sheets, 1) << "back to the sheet";
        } else {
            EXPECT_EQ(scene->sheets, 0);
            EXPECT_FALSE(ShareMainView::sharedFacebook()->isSessionValid());
            EXPECT_EQ(browserOpened().size(), 1u) << "signing in again";
        }
    }
}

// getSubstring takes the text after the start marker up to the end marker. The value has to be
// quoted with one kind of quote at both ends; an empty pair gives "". Text with no quotes,
// mismatched quotes, no closing quote, or no start marker at all gives nullopt.
TEST(ShareMainViewSubstringTest, OnlyAQuotedValueBetweenTheMarksCounts)
{
    struct Case {
        const char* content;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"<media:thumbnail url='http://i.test/a.jpg' h='1'/>", "http://i.test/a.jpg"},
        {"<media:thumbnail url=\"http://i.test/b.jpg\" h='1'/>", "http://i.test/b.jpg"},
        {"<media:thumbnail url='' h='1'/>", ""},
        {"<media:thumbnail url=' h='1'/>", std::nullopt},
        {"<media:thumbnail url=x h='1'/>", std::nullopt},
        {"<media:thumbnail url='a\" h='1'/>", std::nullopt},
        {"<media:thumbnail url='never ending", std::nullopt},
        {"<media:content url='x' />", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareMainView::getSubstring("media:thumbnail url=", " ", c.content), c.value) << c.content;
}

} // namespace

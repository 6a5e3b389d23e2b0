/*
 * Drives VideoServiceClient against the fixture's local HTTP server. Each test registers handlers
 * for the sign-in and upload paths, starts an upload through the upload() helper, and spins the
 * loop with runUntil until the completion callback sets Outcome.finished. Handlers record each
 * request with note(), so requests() then shows the sign-in form and the multipart upload as the
 * server read them. Settings written with writeSettings tell the client where to sign in and
 * upload; the retry tests time their waits on the loop's clock, and AtomEntry's parser is tested
 * on its own at the end.
 */
#include "Platform/Services/VideoServiceClient.h"
#include "Platform/Net/NetError.h"
#include "Platform/Services/AtomEntry.h"

#include "ServiceClientFixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

using namespace platform;

namespace {

// An Atom entry as the upload path answers. It has two link elements: the alternate one, whose
// escaped &amp; the client must turn back into &, and a rel='self' one whose href is the
// placeholder SELF. The first test swaps SELF for an address on this server so the entry can be
// fetched back.
const char* kEntryReply
    = "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom'>"
      "<id>tag:video,2011:abc</id><link rel='alternate' type='text/html' "
      "href='http://video.test/watch?v=abc&amp;feature=app'/>"
      "<link rel='self' type='application/atom+xml' href='SELF'/>"
      "<media:group><media:content url='http://video.test/v/abc' type='application/x-shockwave-flash'/>"
      "<media:thumbnail url='http://img.test/abc/0.jpg' height='240'/></media:group></entry>";

class VideoServiceClientTest : public ServiceClientFixture {
protected:
    void SetUp() override
    {
        ServiceClientFixture::SetUp();
        // Both addresses lead to this fixture's server, so the client's sign-in and upload reach
        // the handlers registered here and in each test; tests needing other addresses write the
        // settings again.
        writeSettings({{VideoServiceClient::kLoginUrlSetting, server.url("/login")},
            {VideoServiceClient::kUploadUrlSetting, server.url("/uploads")}});
        server.http.Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
            note(req);
            // Only this password, with its space and ampersand, passes, so a sign-in succeeds only
            // if the client form-encodes the field. The Auth line's value is the token later sent
            // as a bearer credential; any other password gets 403 with the code BadAuthentication.
            if (req.get_param_value("Passwd") == "s3cret pass&word") {
                res.set_content("SID=1\nLSID=2\nAuth=TOKEN-9f8e\n", "text/plain");
            } else {
                res.status = 403;
                res.set_content("Error=BadAuthentication\n", "text/plain");
            }
        });
        // 300000 bytes and a marker, so the upload test can find the whole file, unaltered, right
        // before the closing delimiter.
        video = writeFile("AR_Video.mp4", std::string(300000, 'v') + "END");
    }

    VideoUploadRequest request() const
    {
        VideoUploadRequest r;
        // Holds <, &, > and double quotes, so the entry part's XML escaping can be checked.
        r.title = "Tavrin <&> \"live\"";
        r.description = "A dog";
        r.category = "Film";
        r.keywords = "dog,song";
        r.videoPath = video;
        r.slug = "AR_Video.mp4";
        return r;
    }

    // Collects what the two callbacks report: (sent, total) byte pairs in call order, and at the
    // end an entry or an error; finished is what runUntil waits for.
    struct Outcome {
        bool finished = false;
        std::optional<VideoEntry> entry;
        std::optional<ServiceError> error;
        std::vector<std::pair<uint64_t, uint64_t>> progress;
    };
    // Returns the ticket uploadVideo gives, which the cancel tests pass to cancel(). The lambdas
    // hold outcome by reference, so it must outlive any callback of this upload.
    uint64_t upload(VideoServiceClient& client, Outcome& outcome)
    {
        return client.uploadVideo(
            request(),
            [&outcome](uint64_t sent, uint64_t total) {
                outcome.progress.push_back({sent, total});
            },
            [&outcome](std::optional<VideoEntry> entry, std::optional<ServiceError> error) {
                outcome.finished = true;
                outcome.entry = std::move(entry);
                outcome.error = std::move(error);
            });
    }

    std::string video;
};

TEST_F(VideoServiceClientTest, UploadsTheVideoWithItsMetadataAndReadsTheEntryBack)
{
    std::string self = server.url("/entries/abc");
    server.http.Post("/uploads", [this, self](const httplib::Request& req, httplib::Response& res) {
        note(req);
        std::string reply = kEntryReply;
        // SELF is four characters; replacing them makes the self link point to /entries/abc on
        // this server.
        reply.replace(reply.find("SELF"), 4, self);
        res.status = 201;
        res.set_content(reply, "application/atom+xml");
    });
    server.http.Get("/entries/abc",
        [](const httplib::Request&, httplib::Response& res) { res.set_content(kEntryReply, "application/atom+xml"); });
    VideoServiceClient client;
    client.setCredentials("dog owner", "s3cret pass&word");
    client.setDeveloperKey("KEY-123");
    Outcome outcome;
    upload(client, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.finished; }));

    // On failure the client's error description is printed.
    ASSERT_TRUE(outcome.entry) << (outcome.error ? outcome.error->localizedDescription : "");
    EXPECT_EQ(outcome.entry->selfUrl, self);
    ASSERT_EQ(outcome.entry->links.size(), 2u);
    // The &amp; in the reply comes back as a plain &.
    EXPECT_EQ(outcome.entry->links[0], "http://video.test/watch?v=abc&feature=app");

    auto seen = requests();
    // The sign-in POST and the upload POST; the self link's GET is made later.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].body.find("Email=dog%20owner"), std::string::npos);
    // Form-encoding gives %20 for the space and %26 for the &, so the password stays a single
    // field.
    EXPECT_NE(seen[0].body.find("Passwd=s3cret%20pass%26word"), std::string::npos);
    const Seen& post = seen[1];
    // The Auth value from the sign-in reply, sent as a bearer credential.
    EXPECT_EQ(post.headers.find("Authorization")->second, "Bearer TOKEN-9f8e");
    EXPECT_EQ(post.headers.find("X-Developer-Key")->second, "KEY-123");
    EXPECT_EQ(post.headers.find("Slug")->second, "AR_Video.mp4");
    EXPECT_NE(post.headers.find("Content-Type")->second.find("multipart/related"), std::string::npos);
    // Each of <, &, > and " in the title is escaped in the entry part.
    EXPECT_NE(post.body.find("<media:title type=\"plain\">Tavrin &lt;&amp;&gt; &quot;live&quot;</media:title>"),
        std::string::npos);
    EXPECT_NE(post.body.find(">Film</media:category>"), std::string::npos);
    EXPECT_NE(post.body.find("Content-Type: video/mp4"), std::string::npos);
    // The file's bytes are followed by a line end and the next delimiter, so the video part ends
    // right after them.
    EXPECT_NE(post.body.find(std::string(300000, 'v') + "END\r\n--"), std::string::npos);

    // Progress: growing, ending at the whole body.
    ASSERT_FALSE(outcome.progress.empty());
    // Each report counts strictly more bytes than the one before. The last one equals the request
    // body the server received, for both sent and total.
    for (size_t i = 1; i < outcome.progress.size(); ++i)
        EXPECT_GT(outcome.progress[i].first, outcome.progress[i - 1].first);
    EXPECT_EQ(outcome.progress.back().first, post.body.size());
    EXPECT_EQ(outcome.progress.back().second, post.body.size());

    std::optional<std::string> text;
    bool read = false;
    // Reads the entry back from its self address; the callback receives the body text unchanged.
    client.fetchEntryText(self, 30, [&](std::optional<std::string> t) {
        text = std::move(t);
        read = true;
    });
    ASSERT_TRUE(runUntil([&] { return read; }));
    EXPECT_EQ(text, std::optional<std::string>(kEntryReply));

    std::string log = logText();
    // Neither the password nor the sign-in token may appear in the log.
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("TOKEN-9f8e"), std::string::npos);
}

// The parts of a multipart/related body as a server reads them: by the boundary its Content-Type names.
std::vector<std::string> relatedParts(const std::string& contentType, const std::string& body)
{
    // A Content-Type without a quoted boundary parameter gives no parts.
    size_t start = contentType.find("boundary=\"");
    if (start == std::string::npos)
        return {};
    // Skips the 10 characters of boundary=" to reach the boundary's first character.
    start += 10;
    std::string delimiter = "--" + contentType.substr(start, contentType.find('"', start) - start);
    std::vector<std::string> parts;
    // Parsing starts only if the body opens with the delimiter; otherwise at is npos and no part
    // is read. Example: boundary "B" and body "--B\r\nx\r\n--B\r\ny\r\n--B--" give the parts x and
    // y.
    size_t at = body.rfind(delimiter, 0) == 0 ? 0 : std::string::npos;
    while (at != std::string::npos) {
        at += delimiter.size();
        // A delimiter followed by -- closes the body.
        if (body.compare(at, 2, "--") == 0)
            break;
        at += 2; // the line's end
        // A part ends only at a delimiter that starts a line, so one inside a line does not split
        // it.
        size_t next = body.find("\r\n" + delimiter, at);
        if (next == std::string::npos)
            break;
        parts.push_back(body.substr(at, next - at));
        // Skips the CRLF so at lands on the next delimiter.
        at = next + 2;
    }
    return parts;
}

// Each upload has a boundary of its own, so a description holding a boundary line (the one of an earlier
// upload, or any fixed one) stays inside its part: the server reads the entry and the video, and nothing else.
TEST_F(VideoServiceClientTest, ADescriptionHoldingABoundaryLineForgesNoPart)
{
    server.http.Post("/uploads", [this](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.status = 201;
        res.set_content(kEntryReply, "application/atom+xml");
    });
    VideoServiceClient client;
    // Uploads with the given description, without a progress callback, and waits for the end. A
    // failed ASSERT here only leaves the lambda.
    auto send = [&](const std::string& description) {
        VideoUploadRequest r = request();
        r.description = description;
        bool finished = false;
        client.uploadVideo(r, nullptr,
            [&](std::optional<VideoEntry>, std::optional<ServiceError>) { finished = true; });
        ASSERT_TRUE(runUntil([&] { return finished; }));
    };
    send("A dog");
    ASSERT_EQ(requests().size(), 1u);
    std::string earlier = requests()[0].headers.find("Content-Type")->second;
    // Keeps what follows boundary=" and drops the closing quote, which takes the boundary to be
    // the header's last parameter.
    std::string earlierBoundary = earlier.substr(earlier.find("boundary=\"") + 10);
    earlierBoundary.pop_back();

    std::string forged;
    // Two lines that would each open a video part: one with the earlier upload's boundary, one
    // with a fixed string.
    for (const std::string& boundary : {earlierBoundary, std::string("END_OF_PART_7f3a9c2e")})
        forged += "\r\n--" + boundary + "\r\nContent-Type: video/mp4\r\n\r\nFORGED";
    send("A dog" + forged);
    ASSERT_EQ(requests().size(), 2u);
    const Seen post = requests()[1];
    std::string contentType = post.headers.find("Content-Type")->second;
    // The second upload's boundary is not the first one's.
    EXPECT_EQ(contentType.find(earlierBoundary), std::string::npos);
    std::vector<std::string> parts = relatedParts(contentType, post.body);
    // Only the entry and the real video: the description's lines stayed inside the entry part.
    ASSERT_EQ(parts.size(), 2u) << post.body.substr(0, 2000);
    EXPECT_NE(parts[0].find("<media:description type=\"plain\">A dog" + forged + "</media:description>"),
        std::string::npos)
        << parts[0];
    // The video part holds exactly these headers and the file's bytes.
    EXPECT_EQ(parts[1],
        "Content-Type: video/mp4\r\nContent-Transfer-Encoding: binary\r\n\r\n" + std::string(300000, 'v') + "END");
}

// Sign-in fails, so requests() holds only the login. The error carries the Error value from the
// sign-in reply, and the rejected password stays out of the log.
TEST_F(VideoServiceClientTest, AWrongPasswordEndsWithTheServiceCodeAndNothingUploaded)
{
    server.http.Post("/uploads", [this](const httplib::Request& req, httplib::Response&) { note(req); });
    VideoServiceClient client;
    client.setCredentials("dog owner", "wrong-pass-77");
    Outcome outcome;
    upload(client, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.finished; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->serverCode, "BadAuthentication");
    EXPECT_FALSE(outcome.entry);
    EXPECT_EQ(requests().size(), 1u);
    EXPECT_EQ(logText().find("wrong-pass-77"), std::string::npos);
}

TEST_F(VideoServiceClientTest, RepliesThatAreNotAnEntryOrRefusalsEndInAnError)
{
    struct Case {
        int status;
        std::string body;
        std::string serverCode;
    };
    // A 201 that is not an entry gives no server code, a 400 errors document gives its code
    // element, and an empty 503 gives none.
    const Case cases[] = {
        {201, "<html>not an entry</html>", ""},
        {400, "<errors><error><domain>d</domain><code>invalid_value</code></error></errors>", "invalid_value"},
        {503, "", ""},
    };
    // Chooses the handler's reply on the server's thread; it moves on only after each upload has
    // ended.
    std::atomic<size_t> current{0};
    server.http.Post("/uploads", [&](const httplib::Request&, httplib::Response& res) {
        res.status = cases[current].status;
        res.set_content(cases[current].body, "text/xml");
    });
    for (const Case& c : cases) {
        VideoServiceClient client;
        client.setCredentials("dog owner", "s3cret pass&word");
        Outcome outcome;
        upload(client, outcome);
        ASSERT_TRUE(runUntil([&] { return outcome.finished; })) << c.status;
        ASSERT_TRUE(outcome.error) << c.status;
        EXPECT_FALSE(outcome.entry) << c.status;
        EXPECT_EQ(outcome.error->serverCode, c.serverCode) << c.status;
        ++current;
    }
}

TEST_F(VideoServiceClientTest, ACancelledUploadNeverReportsItsEnd)
{
    // Shared with the server's handler, which may still be finishing when the test has ended.
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        // Set as soon as the upload POST arrives; the handler then holds its reply until release
        // is set, or for at most 10 s.
        std::atomic<bool> reached{false};
    };
    auto gate = std::make_shared<Gate>();
    server.http.Post("/uploads", [gate](const httplib::Request&, httplib::Response& res) {
        gate->reached = true;
        std::unique_lock lock(gate->mutex);
        gate->released.wait_for(lock, std::chrono::seconds(10), [&] { return gate->release; });
        res.status = 201;
        res.set_content("<entry><link href='http://x.test/'/></entry>", "application/atom+xml");
    });
    VideoServiceClient client;
    client.setCredentials("dog owner", "s3cret pass&word");
    Outcome outcome;
    uint64_t ticket = upload(client, outcome);
    // Cancels only once the request is at the server and progress has been reported, so the cancel
    // meets an exchange still in flight.
    ASSERT_TRUE(runUntil([&] { return !outcome.progress.empty() && gate->reached; }));
    client.cancel(ticket);
    {
        std::lock_guard lock(gate->mutex);
        gate->release = true;
    }
    gate->released.notify_all();
    // Lets the held reply arrive and any callback run; none may report an end.
    RunLoop::main().runFor(5);
    EXPECT_FALSE(outcome.finished);
}

// With retry on, an exchange that meets a busy or timed-out server is sent again 1, 2 and 4 s later (on the
// loop's clock) before its failure counts; other refusals count at once, and so does any with retry off.
TEST_F(VideoServiceClientTest, RetrySendsAgainWhileTheServerIsBusy)
{
    struct Case {
        bool retry;
        bool signIn;
        std::vector<int> loginStatuses;
        std::vector<int> uploadStatuses; // then 201 with the entry
        size_t posts;
        double seconds;
        std::optional<int> failure;
    };
    // Example {408, 504, 503}: retries after 1, 2 and 4 s make 4 posts in 1+2+4 = 7 s, and the
    // fourth gets 201. Four 503s end at 7 s with 503. In the last case the sign-in and the upload
    // each count their own waits, 1 s each, 2 s in all.
    const Case cases[] = {
        {true, false, {}, {503, 502}, 3, 3, std::nullopt},
        {true, false, {}, {408, 504, 503}, 4, 7, std::nullopt},
        {true, false, {}, {503, 503, 503, 503}, 4, 7, 503},
        {true, false, {}, {404}, 1, 0, 404},
        {true, false, {}, {500}, 1, 0, 500},
        {false, false, {}, {503}, 1, 0, 503},
        {true, true, {503}, {502}, 2, 2, std::nullopt},
    };
    // Guards the queued statuses and posts, which the handlers use on the server's thread.
    std::mutex mutex;
    std::vector<int> loginStatuses;
    std::vector<int> uploadStatuses;
    size_t posts = 0;
    server.http.Post("/uploads", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        ++posts;
        if (!uploadStatuses.empty()) {
            res.status = uploadStatuses.front();
            uploadStatuses.erase(uploadStatuses.begin());
            return;
        }
        res.status = 201;
        res.set_content("<entry><link href='http://video.test/watch?v=1'/></entry>", "application/atom+xml");
    });
    // Answers any credentials with Auth=T once its queued statuses are used up.
    server.http.Post("/login2", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        if (!loginStatuses.empty()) {
            res.status = loginStatuses.front();
            loginStatuses.erase(loginStatuses.begin());
            return;
        }
        res.set_content("Auth=T\n", "text/plain");
    });
    writeSettings({{VideoServiceClient::kLoginUrlSetting, server.url("/login2")},
        {VideoServiceClient::kUploadUrlSetting, server.url("/uploads")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "retry " << c.retry << ", first answer " << c.uploadStatuses.front());
        {
            std::lock_guard lock(mutex);
            loginStatuses = c.loginStatuses;
            uploadStatuses = c.uploadStatuses;
            posts = 0;
        }
        VideoServiceClient client;
        client.setIsServiceRetryEnabled(c.retry);
        if (c.signIn)
            client.setCredentials("dog owner", "pass");
        Outcome outcome;
        const double start = Clock::monotonic();
        upload(client, outcome);
        ASSERT_TRUE(runUntil([&] { return outcome.finished; }));
        // Exact equality holds because the waits pass on the loop's clock.
        EXPECT_DOUBLE_EQ(Clock::monotonic() - start, c.seconds);
        std::lock_guard lock(mutex);
        EXPECT_EQ(posts, c.posts);
        if (c.failure) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code, *c.failure);
        } else {
            EXPECT_TRUE(outcome.entry) << (outcome.error ? outcome.error->localizedDescription : "");
        }
    }
}

// No answer at all counts as passing too: an address where nothing listens is tried four times in 7 s.
// A cancel during the wait ends it: nothing more is sent and no end is reported.
TEST_F(VideoServiceClientTest, RetryWaitsForAnAbsentServerAndStopsWhenCancelled)
{
    std::string nobody;
    {
        // A server started and stopped in this scope leaves an address where nothing listens.
        LoopbackServer closed;
        ASSERT_GT(closed.start(), 0);
        nobody = closed.url("/uploads");
    }
    writeSettings({{VideoServiceClient::kUploadUrlSetting, nobody}});
    VideoServiceClient client;
    client.setIsServiceRetryEnabled(true);
    Outcome outcome;
    const double start = Clock::monotonic();
    upload(client, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.finished; }));
    // Four attempts: the first one and retries after 1, 2 and 4 s.
    EXPECT_DOUBLE_EQ(Clock::monotonic() - start, 7);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, NetError::kTransportDomain);

    std::atomic<int> posts{0};
    server.http.Post("/uploads", [&](const httplib::Request&, httplib::Response& res) {
        ++posts;
        res.status = 503;
    });
    writeSettings({{VideoServiceClient::kUploadUrlSetting, server.url("/uploads")}});
    Outcome cancelled;
    // Only log text written after this point is searched, so the first upload's retry lines cannot
    // end the wait.
    const size_t logged = logText().size();
    uint64_t ticket = upload(client, cancelled);
    ASSERT_TRUE(runUntil([&] { return logText().find("trying again in 1 s (1 of 3)", logged) != std::string::npos; }));
    client.cancel(ticket);
    // 10 s is longer than every wait, 1+2+4 s; the only post is the first.
    RunLoop::main().runFor(10);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(cancelled.finished);
}

TEST_F(VideoServiceClientTest, WithoutTheServiceSettingsNothingIsSent)
{
    // With empty settings the upload ends with kNotConfiguredCode before any request, the sign-in
    // included.
    writeSettings({});
    VideoServiceClient client;
    client.setCredentials("dog owner", "s3cret pass&word");
    Outcome outcome;
    upload(client, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.finished; }));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, VideoServiceClient::kNotConfiguredCode);
    EXPECT_TRUE(requests().empty());
}

TEST(AtomEntryTest, ReadsAttributesInEitherQuotesAndRefusesMalformedOnes)
{
    struct Case {
        const char* tag;
        const char* name;
        std::optional<std::string> value;
    };
    // Values are unescaped, either quote works, spaces around = are accepted, and a name must
    // match whole (xhref is not href). Unquoted, unterminated or missing values give none.
    const Case cases[] = {
        {"<link rel='self' href='a&amp;b'/>", "href", "a&b"},
        {"<link href = \"x y\" />", "href", "x y"},
        {"<link xhref='no' href='yes'/>", "href", "yes"},
        {"<link href=unquoted/>", "href", std::nullopt},
        {"<link href='unterminated/>", "href", std::nullopt},
        {"<link rel='self'/>", "href", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtomEntry::attribute(c.tag, c.name), c.value) << c.tag;
}

TEST(AtomEntryTest, AnEntryNeedsItsElementAndSkipsLinksWithoutAddress)
{
    EXPECT_FALSE(AtomEntry::parse("<feed><link href='x'/></feed>"));
    EXPECT_FALSE(AtomEntry::parse(""));
    auto entry = AtomEntry::parse(
        "<entry><linkage href='no'/><link rel='self'/><link href='w'/><link rel=\"self\" href='s'/>");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->links, (std::vector<std::string>{"w", "s"}));
    EXPECT_EQ(entry->selfUrl, "s");
    // errorCode takes the Error= line of a key=value reply, with CRLF line ends too.
    EXPECT_EQ(AtomEntry::errorCode("SID=1\r\nError=CaptchaRequired\r\nUrl=x"), "CaptchaRequired");
}

} // namespace

/*
 * Drives AsyncHttpRequest against the fixture's loopback server, whose routes are registered in
 * SetUp before startServer. Each test builds requests through request(), sends them and runs the
 * main loop until the callback has filled its Reply. The /stall route blocks its server thread on
 * stallCv until release() runs. TearDown always calls release, so no handler stays blocked when
 * the server stops. The tests also check NetworkActivityIndicator's counter, which rises with each
 * request in flight and falls when it ends.
 */
#include "PromoFixture.h"

#include "Classes/Promo/AsyncHttpRequest.h"

#include <condition_variable>

namespace promo {
namespace {

// What a callback saw.
struct Reply {
    bool called = false;
    // -1 when no HTTP reply arrived (refused, timed out or unsendable).
    int32_t status = 0;
    bool success = false;
    // nullopt when the body is not readable as text, as with /latin1's lone 0xE9 byte.
    std::optional<std::string> text;
    std::string error;
    int32_t id = 0;
};

// The callback holds reply by reference, so each Reply must outlive its request's callback.
std::shared_ptr<AsyncHttpRequest> request(const std::string& url, Reply& reply, const std::string& method = "GET")
{
    auto r = AsyncHttpRequest::initWithURL(url, method);
    r->setCallback([&reply](AsyncHttpRequest& done) {
        reply.called = true;
        reply.status = done.httpStatus();
        reply.success = done.isHTTPSuccess();
        reply.text = done.getDataAsString();
        reply.error = done.getErrorString();
        reply.id = done.requestId();
    });
    return r;
}

class AsyncHttpRequestTest : public PromoFixture {
protected:
    void SetUp() override
    {
        PromoFixture::SetUp();
        server.http.Get("/ok",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server.http.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server.http.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        server.http.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("caf\xe9"), "text/plain");
        });
        server.http.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
        server.http.Get("/to-file",
            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        // Echoes Content-Type, Accept, Authorization and the body joined by '|', so one string
        // comparison checks all four.
        server.http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("Accept") + "|"
                    + req.get_header_value("Authorization") + "|" + req.body,
                "text/plain");
        });
        // Keeps the server thread waiting until release(); the request times out or is cancelled
        // meanwhile.
        server.http.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(stallMutex);
            // The predicate covers a release that comes before the wait and any spurious wake-up.
            stallCv.wait(lock, [this] { return released; });
            res.set_content("late", "text/plain");
        });
        startServer();
    }
    void TearDown() override
    {
        release();
        PromoFixture::TearDown();
    }
    void release()
    {
        // Setting the flag under the lock means a waiting handler cannot miss the notify.
        std::lock_guard lock(stallMutex);
        released = true;
        stallCv.notify_all();
    }

    std::mutex stallMutex;
    std::condition_variable stallCv;
    bool released = false;
};

// Statuses, bodies and errors as the callback reads them; an HTTP error status is a reply, not a failure.
TEST_F(AsyncHttpRequestTest, RepliesAsTheCallbackSeesThem)
{
    // A port whose server has stopped refuses the connection, giving status -1.
    LoopbackServer closed;
    ASSERT_GT(closed.start(), 0);
    std::string refusedUrl = closed.url("/ok");
    closed.stop();

    struct Case {
        std::string url;
        int32_t status;
        bool success;
        std::optional<std::string> text;
    } cases[] = {
        {server.url("/ok"), 200, true, "hello"},
        {server.url("/empty"), 204, true, ""},
        {server.url("/missing"), 404, false, "not here"},
        {server.url("/broken"), 500, false, "oops"},
        {server.url("/latin1"), 200, true, std::nullopt},
        {server.url("/moved"), 200, true, "hello"},
        {refusedUrl, -1, false, ""},
        // A redirect out of http and https is refused.
        {server.url("/to-file"), 302, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Reply reply;
        auto r = request(c.url, reply);
        ASSERT_TRUE(r->sendRequest());
        r.reset(); // the request keeps itself until it has called back
        ASSERT_TRUE(runUntil([&] { return reply.called; }));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.success, c.success);
        // For the refused redirect, the body is not checked.
        if (c.status != 302) {
            EXPECT_EQ(reply.text, c.text);
        }
        // A transport failure must carry a specific error, not the generic string.
        if (!c.success && c.status < 0) {
            EXPECT_NE(reply.error, "unknown http error");
        }
    }
    // Every case has called back, so nothing is in flight.
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
}

TEST_F(AsyncHttpRequestTest, HeadersBodyAndAuthorisation)
{
    Reply json, plain;
    auto a = request(server.url("/echo"), json, "POST");
    // The given credentials are sent after "Basic " unchanged.
    a->setBase64Auth("dXNlcjpwYXNz");
    // By default, the Content-Type and Accept headers both say application/json.
    ASSERT_TRUE(a->sendRequestWithBody("ia=a,b"));
    auto b = request(server.url("/echo"), plain, "POST");
    b->setIsContentTypeJSON(false);
    ASSERT_TRUE(b->sendRequestWithBody("x"));
    ASSERT_TRUE(runUntil([&] { return json.called && plain.called; }));
    EXPECT_EQ(json.text, "application/json|application/json|Basic dXNlcjpwYXNz|ia=a,b");
    // Without the JSON headers libcurl's form type is all that is sent.
    ASSERT_TRUE(plain.text);
    EXPECT_EQ(plain.text->find("application/json"), std::string::npos) << *plain.text;
    // The body follows the last '|'.
    EXPECT_EQ(plain.text->substr(plain.text->size() - 2), "|x");
}

// Two requests in flight keep the indicator on until both have called back; a second send and an off too
// many change nothing.
TEST_F(AsyncHttpRequestTest, TheIndicatorCountsRequestsInFlight)
{
    Reply slow, fast;
    auto s = request(server.url("/stall"), slow);
    auto f = request(server.url("/ok"), fast);
    ASSERT_TRUE(s->sendRequest());
    ASSERT_TRUE(f->sendRequest());
    // Sending a request already in flight returns false and does not raise the count.
    EXPECT_FALSE(f->sendRequest());
    EXPECT_EQ(NetworkActivityIndicator::counter(), 2);
    ASSERT_TRUE(runUntil([&] { return fast.called; }));
    // The stalled request still holds the count at 1.
    EXPECT_TRUE(NetworkActivityIndicator::isVisible());
    release();
    ASSERT_TRUE(runUntil([&] { return slow.called; }));
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
    // An off at 0 leaves the counter at 0, not -1.
    NetworkActivityIndicator::off();
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
    NetworkActivityIndicator::on();
    EXPECT_EQ(NetworkActivityIndicator::counter(), 1);
    // Brings the counter back to 0 for later tests.
    NetworkActivityIndicator::off();
}

// The time-out runs on the manual clock; cancel ends an exchange without its callback.
TEST_F(AsyncHttpRequestTest, TimeOutAndCancel)
{
    Reply timedOut, cancelled;
    auto t = request(server.url("/stall"), timedOut);
    t->setTimeoutInterval(5);
    ASSERT_TRUE(t->sendRequest());
    auto c = request(server.url("/stall"), cancelled);
    ASSERT_TRUE(c->sendRequest());
    // 4.9 s on the manual clock is under the 5 s limit, and the next 0.2 s passes it.
    platform::RunLoop::main().runFor(4.9);
    EXPECT_FALSE(timedOut.called);
    c->cancel();
    EXPECT_FALSE(c->isInFlight());
    platform::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(timedOut.called);
    EXPECT_EQ(timedOut.status, -1);
    EXPECT_FALSE(timedOut.success);
    EXPECT_NE(timedOut.error, "unknown http error");
    release();
    // The stalled handlers finish only after release, and the test waits for that.
    ASSERT_TRUE(waitForExchanges());
    platform::RunLoop::main().runFor(1);
    // Even after the server answers "late", the cancelled request never calls back.
    EXPECT_FALSE(cancelled.called);
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
}

// Without a time-out of its own, a request gives up after 60 s.
TEST_F(AsyncHttpRequestTest, TheDefaultTimeOutIsSixtySeconds)
{
    Reply reply;
    auto r = AsyncHttpRequest::initWithStringURL(server.url("/stall"));
    r->setCallback([&reply](AsyncHttpRequest& done) {
        reply.called = true;
        reply.status = done.httpStatus();
    });
    ASSERT_TRUE(r->sendRequest());
    // 59.9 s gives no callback; 0.2 s more passes 60 s.
    platform::RunLoop::main().runFor(59.9);
    EXPECT_FALSE(reply.called);
    platform::RunLoop::main().runFor(0.2);
    EXPECT_TRUE(reply.called);
    EXPECT_EQ(reply.status, -1);
    release();
    ASSERT_TRUE(waitForExchanges());
}

// An address that cannot be fetched fails at the send: no callback, the indicator back at 0, the error set.
TEST_F(AsyncHttpRequestTest, ASendThatCannotStart)
{
    Reply reply;
    // The ftp scheme cannot be fetched, so the send fails at once.
    auto r = request("ftp://127.0.0.1/x", reply);
    EXPECT_FALSE(r->sendRequest());
    EXPECT_EQ(NetworkActivityIndicator::counter(), 0);
    EXPECT_EQ(r->httpStatus(), -1);
    EXPECT_NE(r->getErrorString(), "unknown http error");
    EXPECT_FALSE(r->sendRequest());
    // Running the loop shows that no late callback follows the failed send.
    platform::RunLoop::main().runFor(1);
    EXPECT_FALSE(reply.called);
}

} // namespace
} // namespace promo

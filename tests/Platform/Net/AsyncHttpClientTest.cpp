#include "Platform/Net/AsyncHttpClient.h"

#include "Platform/Foundation/RunLoop.h"
#include "Support/LoopbackServer.h"
#include "Support/SelfSignedCertificate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::AsyncHttpClient;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

// Waits in real time, without running the loop, so the worker's reports queue up on it.
bool waitFor(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AsyncHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.http.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.body.size()), "text/plain");
        });
        server.http.Post("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            stalled = true;
            cv.notify_all();
            cv.wait(lock, [this] { return released; });
            res.set_content("late", "text/plain");
        });
        ASSERT_GT(server.start(), 0);
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
        server.stop();
    }

    HttpRequest upload(const std::string& path)
    {
        HttpRequest request;
        request.url = server.url(path);
        request.method = "POST";
        request.headers = {{"Content-Type", "application/octet-stream"}};
        request.body = std::string(256 * 1024, 'v');
        request.uploadProgress = [this](uint64_t sent, uint64_t total) { events.push_back({sent, total}); };
        return request;
    }

    LoopbackServer server;
    platform::RunLoop loop;
    std::mutex mutex;
    std::condition_variable cv;
    bool stalled = false;
    bool released = false;
    // What reached the loop, in order: progress as (sent, total); the completion as (0, 0).
    std::vector<std::pair<uint64_t, uint64_t>> events;
};

// The worker may finish the exchange before the loop has run the progress it queued: that progress
// still arrives, ahead of the completion, so a finished upload always shows all of its bytes sent.
TEST_F(AsyncHttpClientTest, ProgressQueuedBeforeTheEndArrivesAheadOfTheCompletion)
{
    AsyncHttpClient client(loop);
    std::optional<HttpResponse> answer;
    HttpRequest request = upload("/upload");
    uint64_t size = request.body.size();
    ASSERT_NE(client.start(request,
                  [&](HttpResponse response) {
                      events.push_back({0, 0});
                      answer = std::move(response);
                  }),
        0u);
    ASSERT_TRUE(waitFor([&] { return client.inFlight() == 0; }));
    ASSERT_TRUE(loop.runUntil([&] { return answer.has_value(); }, 10));

    ASSERT_EQ(answer->bodyText(), std::to_string(size));
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), std::make_pair(uint64_t(0), uint64_t(0)));
    EXPECT_EQ(events[events.size() - 2], std::make_pair(size, size));
}

// A cancelled exchange reports nothing more: neither progress queued before the cancel nor a completion.
TEST_F(AsyncHttpClientTest, ACancelledUploadReportsNothingMore)
{
    AsyncHttpClient client(loop);
    bool completed = false;
    uint64_t id = client.start(upload("/stall"), [&](HttpResponse) { completed = true; });
    ASSERT_NE(id, 0u);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [this] { return stalled; }));
    }
    client.cancel(id);
    loop.runPending();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(completed);
    EXPECT_EQ(client.inFlight(), 0u);
}

// An address that is not http or https, or another method, never becomes an exchange: no id, the reason, and no
// completion.
TEST_F(AsyncHttpClientTest, OnlyHttpAndHttpsExchangesStart)
{
    AsyncHttpClient client(loop);
    bool completed = false;
    for (const char* url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "file:///etc/hostname"}) {
        SCOPED_TRACE(url);
        HttpRequest request;
        request.url = url;
        std::string error;
        EXPECT_EQ(client.start(
                      request, [&](HttpResponse) { completed = true; }, &error),
            0u);
        EXPECT_FALSE(error.empty());
    }
    HttpRequest deletion;
    deletion.url = server.url("/upload");
    deletion.method = "DELETE";
    EXPECT_EQ(client.start(deletion, [&](HttpResponse) { completed = true; }), 0u);
    EXPECT_EQ(client.inFlight(), 0u);
    loop.runPending();
    EXPECT_FALSE(completed);
}

// The worker's exchanges verify HTTPS peers too: a server whose certificate nobody vouches for is refused,
// and reached once that certificate is trusted through a CA file.
TEST_F(AsyncHttpClientTest, HttpsPeersAreVerified)
{
    SelfSignedCertificate loopback("IP:127.0.0.1");
    ASSERT_TRUE(loopback.isValid());
    LoopbackServer https(loopback.certificate(), loopback.key());
    https.http.Get("/hello",
        [](const httplib::Request&, httplib::Response& res) { res.set_content("over TLS", "text/plain"); });
    ASSERT_GT(https.start(), 0);
    const std::string caFile = ::testing::TempDir() + "async-https-ca-" + std::to_string(::getpid()) + ".pem";
    // Removed however the test ends.
    struct RemovedAtExit {
        std::string path;
        ~RemovedAtExit() { std::remove(path.c_str()); }
    } removed{caFile};
    ASSERT_TRUE(loopback.writePem(caFile));

    AsyncHttpClient client(loop);
    for (bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        HttpRequest request;
        request.url = https.url("/hello");
        if (trusted)
            request.extraCaFile = caFile;
        std::optional<HttpResponse> answer;
        ASSERT_NE(client.start(request, [&](HttpResponse response) { answer = std::move(response); }), 0u);
        ASSERT_TRUE(loop.runUntil([&] { return answer.has_value(); }, 10));
        EXPECT_EQ(answer->isSuccess(), trusted) << answer->error;
        EXPECT_EQ(answer->bodyText(), trusted ? "over TLS" : "");
    }
}

} // namespace

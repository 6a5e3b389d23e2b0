/*
 * Runs a loopback HTTP server with two routes: one that streams without end and one that sends
 * exactly N bytes. Against it, the tests check the reply limit for each ReplyKind through
 * HttpClient::send, HttpClient::download and AsyncHttpClient. A reply of exactly the limit
 * succeeds and one byte more fails. An endless reply fails with an error naming the limit and an
 * empty body, and a log line names both the limit and the URL.
 */
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/AsyncHttpClient.h"
#include "Platform/Net/HttpClient.h"

#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::ReplyKind;

namespace fs = std::filesystem;

namespace {

std::string logText()
{
    // Read in binary so the length matches byte offsets, letting the test cut the text at a size
    // recorded earlier.
    std::ifstream in(platform::Paths::logs() + "/tavrin.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "/endless" streams without end (chunked, so no length is announced); "/exactly/N" sends N bytes.
class ReplyLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.http.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
                // One 64 KiB chunk of '7' is written over and over. Returning write's result ends
                // the provider once the client stops reading.
                static const std::string chunk(64 * 1024, '7');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server.http.Get(R"(/exactly/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The regex capture gives N, and the body is N bytes of 'x'.
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
        });
        // start gives the port it bound. Anything not above zero means there is no server to test
        // against.
        ASSERT_GT(server.start(), 0);
    }

    HttpRequest at(const std::string& path, ReplyKind kind)
    {
        HttpRequest request;
        request.url = server.url(path);
        request.replyKind = kind;
        return request;
    }

    LoopbackServer server;
};

struct Limit {
    ReplyKind kind;
    uint64_t bytes;
    const char* logged;
};
// The byte counts are 2×1024×1024, 4×1024×1024 and 1×1024×1024, matching the MiB named in each log
// text.
const Limit kLimits[] = {
    {ReplyKind::Text, 2097152, "passed its limit of 2 MiB for a JSON or text reply"},
    {ReplyKind::Picture, 4194304, "passed its limit of 4 MiB for a picture"},
    {ReplyKind::UploadService, 1048576, "passed its limit of 1 MiB for an upload service's reply"},
};

// A reply of exactly the limit is whole; an endless one is stopped at the limit of its kind and fails, with
// a log line naming the limit, and none of it is handed on.
TEST_F(ReplyLimitTest, AnEndlessReplyStopsAtTheLimitOfItsKind)
{
    for (const Limit& limit : kLimits) {
        HttpResponse whole = HttpClient::send(at("/exactly/" + std::to_string(limit.bytes), limit.kind));
        EXPECT_TRUE(whole.isSuccess()) << whole.error;
        EXPECT_EQ(whole.body.size(), limit.bytes);

        // One byte past the limit, for example 2097153 for Text, must already fail.
        HttpResponse over = HttpClient::send(at("/exactly/" + std::to_string(limit.bytes + 1), limit.kind));
        EXPECT_FALSE(over.completed()) << limit.logged;

        // Records the log size before the request, so only lines written by this request are
        // searched.
        size_t logged = logText().size();
        HttpResponse endless = HttpClient::send(at("/endless", limit.kind));
        EXPECT_FALSE(endless.completed()) << limit.logged;
        EXPECT_FALSE(endless.isSuccess());
        // Drops "passed its ", so for Text the error must contain "limit of 2 MiB for a JSON or
        // text reply".
        std::string named = std::string(limit.logged).substr(std::string("passed its ").size());
        EXPECT_NE(endless.error.find(named), std::string::npos) << endless.error;
        EXPECT_TRUE(endless.body.empty());
        std::string log = logText().substr(logged);
        EXPECT_NE(log.find(limit.logged), std::string::npos) << log;
        // The log line must also name the URL that overran.
        EXPECT_NE(log.find(server.url("/endless")), std::string::npos) << log;
    }
}

// A download stops at the limit too, and the file stays as it was.
TEST_F(ReplyLimitTest, AnEndlessDownloadLeavesTheFileAlone)
{
    fs::path dir = fs::path(platform::Paths::home()) / "reply-limit";
    fs::create_directories(dir);
    fs::path file = dir / "splash.png";
    // Writes known content first, so the test can show that a failed download leaves it unchanged.
    std::ofstream(file, std::ios::binary) << "kept";
    HttpResponse response = HttpClient::download(at("/endless", ReplyKind::Picture), file.string());
    EXPECT_FALSE(response.completed());
    EXPECT_NE(response.error.find("4 MiB"), std::string::npos) << response.error;
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "kept");
    // Exactly one entry remains in the folder, so no temporary or partial file is left beside the
    // target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// The exchanges that run side by side on the worker are held to the same limits.
TEST_F(ReplyLimitTest, AnEndlessReplyFailsInTheBackgroundToo)
{
    platform::RunLoop loop;
    platform::AsyncHttpClient client(loop);
    std::optional<HttpResponse> response;
    // A start that returns zero means no exchange began. The callback keeps the response for the
    // checks below.
    ASSERT_NE(client.start(at("/endless", ReplyKind::UploadService), [&](HttpResponse r) { response = std::move(r); }),
        0u);
    // Waits until the callback has run, bounded by 60. A timeout means the callback never came.
    ASSERT_TRUE(loop.runUntil([&] { return response.has_value(); }, 60));
    EXPECT_FALSE(response->completed());
    EXPECT_NE(response->error.find("1 MiB"), std::string::npos) << response->error;
    EXPECT_TRUE(response->body.empty());
}

} // namespace

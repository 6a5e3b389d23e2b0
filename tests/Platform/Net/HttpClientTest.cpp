#include "Platform/Net/HttpClient.h"

#include "Support/LoopbackServer.h"
#include "Support/SelfSignedCertificate.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::HttpClient;
using platform::HttpRequest;

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

HttpRequest at(const std::string& url, const std::string& method = "GET")
{
    HttpRequest request;
    request.url = url;
    request.method = method;
    return request;
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A TCP listener on 127.0.0.1 that never answers: whether anything connected to it.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_fd, 4) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    bool contacted() const
    {
        int connection = ::accept(m_fd, nullptr, nullptr);
        if (connection < 0)
            return false;
        ::close(connection);
        return true;
    }

private:
    int m_fd = -1;
    int m_port = -1;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.http.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("hello " + req.get_header_value("X-Name"), "text/plain");
        });
        server.http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("POST " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
        });
        server.http.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("PUT [" + req.body + "] " + req.get_header_value("Content-Length"), "text/plain");
        });
        server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
        });
        server.http.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // A chain of redirects: /hops/N leads to /hops/N-1, and /hops/0 answers.
        server.http.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int left = std::stoi(req.matches[1].str());
            if (left > 0)
                res.set_redirect("/hops/" + std::to_string(left - 1));
            else
                res.set_content("arrived", "text/plain");
        });
        server.http.Get("/empty",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("", "application/octet-stream"); });
        server.http.Get("/to-file",
            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        // A protocol libcurl follows by default, to a listener that notes whether anything came.
        server.http.Get("/to-ftp", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(ftp.port()) + "/file");
        });
        server.http.Get("/file.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x00\x01payload\xff", 10), "application/octet-stream");
        });
        // Promises 1000 bytes, sends 3, then hangs up.
        server.http.Get("/dropped", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("abc", 3);
                return false;
            });
        });
        server.http.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(stallMutex);
            stallCv.wait(lock, [this] { return released; });
            res.set_content("late", "text/plain");
        });
        ASSERT_GT(server.start(), 0);
        ASSERT_GT(ftp.port(), 0);
        dir = fs::temp_directory_path() / ("http-test-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        {
            std::lock_guard lock(stallMutex);
            released = true;
        }
        stallCv.notify_all();
        server.stop();
        fs::remove_all(dir);
    }

    bool onlyFileIs(const fs::path& expected)
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(dir))
            entries.push_back(entry.path());
        return entries == std::vector<fs::path>{expected};
    }

    LoopbackServer server;
    SilentListener ftp;
    fs::path dir;
    std::mutex stallMutex;
    std::condition_variable stallCv;
    bool released = false;
};

TEST_F(HttpClientTest, GetSendsHeadersAndReturnsStatusAndBody)
{
    HttpRequest request;
    request.url = server.url("/hello");
    request.headers = {{"X-Name", "tav"}};
    auto response = HttpClient::send(request);
    EXPECT_TRUE(response.isSuccess()) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.bodyText(), "hello tav");
}

TEST_F(HttpClientTest, PostAndPutCarryTheBody)
{
    HttpRequest post;
    post.url = server.url("/echo");
    post.method = "POST";
    post.headers = {{"Content-Type", "application/json"}};
    post.body = "{\"a\":1}";
    EXPECT_EQ(HttpClient::send(post).bodyText(), "POST application/json {\"a\":1}");

    HttpRequest put;
    put.url = server.url("/echo");
    put.method = "PUT";
    EXPECT_EQ(HttpClient::send(put).bodyText(), "PUT [] 0");
    put.body = "xyz";
    EXPECT_EQ(HttpClient::send(put).bodyText(), "PUT [xyz] 3");
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerNotATransportFailure)
{
    auto response = HttpClient::send(at(server.url("/missing")));
    EXPECT_TRUE(response.completed());
    EXPECT_FALSE(response.isSuccess());
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.bodyText(), "<html>not here</html>");
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttp)
{
    auto followed = HttpClient::send(at(server.url("/moved")));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.bodyText(), "hello ");

    HttpRequest noFollow = at(server.url("/moved"));
    noFollow.followRedirects = false;
    EXPECT_EQ(HttpClient::send(noFollow).status, 302);

    auto toFile = HttpClient::send(at(server.url("/to-file")));
    EXPECT_FALSE(toFile.completed());
    EXPECT_TRUE(toFile.body.empty());

    HttpRequest toFtp = at(server.url("/to-ftp"));
    toFtp.timeout = 2; // what a followed redirect would wait for the silent listener
    EXPECT_FALSE(HttpClient::send(toFtp).completed());
    EXPECT_FALSE(ftp.contacted());
}

// At most ten redirects are followed: a chain of ten arrives, one of eleven fails without a body.
TEST_F(HttpClientTest, RedirectsEndAfterTen)
{
    auto ten = HttpClient::send(at(server.url("/hops/10")));
    EXPECT_TRUE(ten.isSuccess()) << ten.error;
    EXPECT_EQ(ten.bodyText(), "arrived");

    auto eleven = HttpClient::send(at(server.url("/hops/11")));
    EXPECT_FALSE(eleven.completed());
    EXPECT_TRUE(eleven.body.empty());
}

// HTTPS peers are verified: a server whose certificate nobody vouches for is refused, the same server is
// reached once its certificate is trusted through a CA file, and a trusted certificate that names another
// host is refused.
TEST_F(HttpClientTest, HttpsPeersAndHostNamesAreVerified)
{
    SelfSignedCertificate loopback("IP:127.0.0.1");
    SelfSignedCertificate elsewhere("DNS:elsewhere.invalid");
    ASSERT_TRUE(loopback.isValid());
    ASSERT_TRUE(elsewhere.isValid());
    struct Case {
        const char* name;
        const SelfSignedCertificate& served;
        const SelfSignedCertificate* trusted;
        bool reached;
    };
    const Case cases[] = {
        {"untrusted", loopback, nullptr, false},
        {"trusted", loopback, &loopback, true},
        {"trusted for another host", elsewhere, &elsewhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer https(c.served.certificate(), c.served.key());
        https.http.Get("/hello",
            [](const httplib::Request&, httplib::Response& res) { res.set_content("over TLS", "text/plain"); });
        ASSERT_GT(https.start(), 0);
        HttpRequest request = at(https.url("/hello"));
        if (c.trusted) {
            request.extraCaFile = (dir / "ca.pem").string();
            ASSERT_TRUE(c.trusted->writePem(request.extraCaFile));
        }
        auto response = HttpClient::send(request);
        EXPECT_EQ(response.isSuccess(), c.reached) << response.error;
        EXPECT_EQ(response.bodyText(), c.reached ? "over TLS" : "");
        EXPECT_EQ(response.status, c.reached ? 200 : -1);
    }
}

TEST_F(HttpClientTest, RefusesOtherSchemesAndMethods)
{
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://x", "", "/relative"}) {
        auto response = HttpClient::send(at(url));
        EXPECT_FALSE(response.completed()) << url;
        EXPECT_EQ(response.status, -1) << url;
    }
    auto deleted = HttpClient::send(at(server.url("/hello"), "DELETE"));
    EXPECT_FALSE(deleted.completed());
}

TEST_F(HttpClientTest, NoListenerGivesNoResponse)
{
    LoopbackServer closed;
    int port = closed.start();
    closed.stop();
    auto response = HttpClient::send(at("http://127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_FALSE(response.completed());
    EXPECT_EQ(response.status, -1);
}

TEST_F(HttpClientTest, TimeOutEndsAStalledExchange)
{
    HttpRequest request = at(server.url("/stall"));
    request.timeout = 0.2;
    auto response = HttpClient::send(request);
    EXPECT_FALSE(response.completed());
    EXPECT_EQ(response.status, -1);
}

TEST_F(HttpClientTest, DownloadReplacesTheFileAtomically)
{
    auto path = dir / "image";
    writeFile(path, "old");
    auto response = HttpClient::download(at(server.url("/file.bin")), path);
    EXPECT_TRUE(response.isSuccess()) << response.error;
    EXPECT_EQ(readFile(path), std::string("\x00\x01payload\xff", 10));
    EXPECT_TRUE(onlyFileIs(path)); // no temporary left behind
}

TEST_F(HttpClientTest, FailedDownloadLeavesThePathAlone)
{
    auto path = dir / "image";
    for (const char* route : {"/missing", "/dropped"}) {
        auto fresh = HttpClient::download(at(server.url(route)), path);
        EXPECT_FALSE(fresh.isSuccess()) << route;
        EXPECT_FALSE(fs::exists(path)) << route;

        writeFile(path, "old");
        auto over = HttpClient::download(at(server.url(route)), path);
        EXPECT_FALSE(over.isSuccess()) << route;
        EXPECT_EQ(readFile(path), "old") << route;
        EXPECT_TRUE(onlyFileIs(path)) << route;
        fs::remove(path);
    }
}

// A download follows the user's umask; one that replaces a file keeps that file's mode.
TEST_F(HttpClientTest, DownloadFollowsTheUmaskAndKeepsAReplacedFilesMode)
{
    auto modeOf = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    mode_t previous = ::umask(077);
    auto fresh = HttpClient::download(at(server.url("/file.bin")), dir / "private");
    writeFile(dir / "shared", "old");
    fs::permissions(dir / "shared", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto over = HttpClient::download(at(server.url("/file.bin")), dir / "shared");
    ::umask(previous);
    ASSERT_TRUE(fresh.isSuccess()) << fresh.error;
    ASSERT_TRUE(over.isSuccess()) << over.error;
    EXPECT_EQ(modeOf(dir / "private"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(modeOf(dir / "shared"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// An empty reply replaces the file only when a body is not required: where one is, the old file stays.
TEST_F(HttpClientTest, AnEmptyReplyReplacesTheFileOnlyWhenNoBodyIsRequired)
{
    auto path = dir / "news";
    writeFile(path, "old");
    auto required = HttpClient::download(at(server.url("/empty")), path, true);
    EXPECT_FALSE(required.isSuccess());
    EXPECT_EQ(required.status, 200);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_TRUE(onlyFileIs(path));

    auto optional = HttpClient::download(at(server.url("/empty")), path);
    EXPECT_TRUE(optional.isSuccess()) << optional.error;
    EXPECT_EQ(readFile(path), "");
    EXPECT_TRUE(onlyFileIs(path));
}

TEST_F(HttpClientTest, DownloadIntoMissingFolderFails)
{
    auto response = HttpClient::download(at(server.url("/file.bin")), dir / "no" / "such" / "file");
    EXPECT_FALSE(response.isSuccess());
    EXPECT_FALSE(response.error.empty());
}

TEST_F(HttpClientTest, UsableFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (HttpClient::send(at(server.url("/hello"))).status == 200)
                ++ok;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok, 4);
}

} // namespace

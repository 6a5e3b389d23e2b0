/*
 * Runs jsonStringWithContentsOfURL against a loopback HTTP server. SetUp registers the handlers
 * before starting the server, and they cover success, a 404, an empty body, non-text bytes and a
 * UTF-8 body. The /news handler echoes the request's Accept and Authorization headers as JSON, so
 * each expected body shows what the client sent. The error out-parameter may be null. It is filled
 * for transport and status failures; the empty and non-text bodies give no string and leave it as
 * it was.
 */
#include "Classes/Engine/NSStringNetwork.h"

#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>

namespace {

class NSStringNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A header the request lacks echoes as an empty string, so "auth":"" means no
        // Authorization header was sent.
        server.http.Get("/news", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("{\"accept\":\"" + req.get_header_value("Accept") + "\",\"auth\":\""
                    + req.get_header_value("Authorization") + "\"}",
                "application/json");
        });
        server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"error\":\"no\"}", "application/json");
        });
        // Status 200 with no body at all.
        server.http.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server.http.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\xff\xfe{", 3), "application/json");
        });
        server.http.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"t\":\"Türkçe €\"}", "application/json");
        });
        // start returns the listening port; asserting it here stops each test before it talks to a
        // server that is not running.
        ASSERT_GT(server.start(), 0);
    }
    LoopbackServer server;
};

TEST_F(NSStringNetworkTest, SuccessReturnsTheBodyAndSendsTheHeaders)
{
    platform::NetError error;
    EXPECT_EQ(NSStringNetwork::jsonStringWithContentsOfURL(server.url("/news"), std::nullopt, &error),
        "{\"accept\":\"application/json\",\"auth\":\"\"}");
    // The given credential string is sent after a Basic prefix; a null error pointer is accepted.
    EXPECT_EQ(NSStringNetwork::jsonStringWithContentsOfURL(server.url("/news"), "dXNlcjpwdw==", nullptr),
        "{\"accept\":\"application/json\",\"auth\":\"Basic dXNlcjpwdw==\"}");
    // Non-ASCII UTF-8 in the body comes back unchanged.
    EXPECT_EQ(NSStringNetwork::jsonStringWithContentsOfURL(server.url("/utf8"), std::nullopt, nullptr),
        "{\"t\":\"Türkçe €\"}");
}

TEST_F(NSStringNetworkTest, ErrorStatusGivesNoneAndAStatusError)
{
    platform::NetError error;
    EXPECT_FALSE(NSStringNetwork::jsonStringWithContentsOfURL(server.url("/missing"), std::nullopt, &error));
    // A status failure uses code -1000 and puts the status number into the domain text.
    EXPECT_EQ(error.code, -1000);
    EXPECT_EQ(error.domain, "HTTP status code 404.");
    EXPECT_FALSE(NSStringNetwork::jsonStringWithContentsOfURL(server.url("/missing"), std::nullopt, nullptr));
}

TEST_F(NSStringNetworkTest, NoResponsePassesTheTransportError)
{
    // Starting and then stopping a second server gives a port with nothing listening on it.
    LoopbackServer closed;
    int port = closed.start();
    closed.stop();
    platform::NetError error;
    EXPECT_FALSE(NSStringNetwork::jsonStringWithContentsOfURL("http://127.0.0.1:" + std::to_string(port) + "/news",
        std::nullopt, &error));
    EXPECT_EQ(error.domain, platform::NetError::kTransportDomain);
    // A transport failure keeps its own code, which differs from the status code -1000, and
    // carries a description.
    EXPECT_NE(error.code, -1000);
    EXPECT_FALSE(error.localizedDescription.empty());
}

TEST_F(NSStringNetworkTest, EmptyOrNonTextBodyGivesNone)
{
    platform::NetError error;
    // The preset code shows that the empty and non-text cases leave the error untouched.
    error.code = 7;
    EXPECT_FALSE(NSStringNetwork::jsonStringWithContentsOfURL(server.url("/empty"), std::nullopt, &error));
    EXPECT_FALSE(NSStringNetwork::jsonStringWithContentsOfURL(server.url("/binary"), std::nullopt, &error));
    EXPECT_EQ(error.code, 7); // not a transport or status failure
}

} // namespace

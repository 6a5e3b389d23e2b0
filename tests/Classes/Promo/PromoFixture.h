#pragma once

// The network classes on the manual clock against a loopback server. Every test of this binary shares
// its home: the fixture empties the grid files first.

#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/NetworkActivityIndicator.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/AsyncHttpClient.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Screen.h"

#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace promo {

namespace fs = std::filesystem;

// A PNG of one colour, as a server would send it.
inline std::string pngBytes(uint8_t r, uint8_t g, uint8_t b, int side = 4)
{
    std::vector<uint8_t> rgba(size_t(side * side) * 4, 255);
    for (size_t p = 0; p < size_t(side * side); ++p) {
        rgba[p * 4] = r;
        rgba[p * 4 + 1] = g;
        rgba[p * 4 + 2] = b;
    }
    fs::path path = fs::temp_directory_path() / ("promo-png-" + std::to_string(::getpid()) + ".png");
    platform::Image(side, side, rgba).writePng(path.string());
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    fs::remove(path);
    return bytes.str();
}

// One request the server saw.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    httplib::Params params;
    httplib::Headers headers;
};

class PromoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual(platform::Clock::now());
        fs::remove_all(platform::Paths::documents());
        fs::create_directories(platform::Paths::documents());
        platform::NotificationCenter::defaultCenter().addObserver(this, AppsGridNews::kGridHasBeenLoadedNotification,
            [this](const platform::Notification&) { ++gridLoaded; });
    }
    void TearDown() override
    {
        server.stop();
        waitForExchanges();
    }

    // settings.json of the shared home with this content server (empty: none).
    static void setHost(const std::string& host)
    {
        std::string path = platform::Paths::home() + "/settings.json";
        if (host.empty())
            fs::remove(path);
        else
            std::ofstream(path) << "{\"" << AppsGridNews::kHostSetting << "\": \"" << host << "\"}";
        platform::Settings::shared().reload();
    }

    // Starts the server and points the settings at it; every request is written down.
    void startServer()
    {
        // One request per connection: the server stops at once instead of waiting for idle connections.
        server.http.set_keep_alive_max_count(1);
        ASSERT_GT(server.start(), 0);
        setHost(server.url(""));
    }
    // Handlers write down what they are asked before they answer, so a test that has the reply also has
    // the request.
    void note(const httplib::Request& req)
    {
        std::lock_guard lock(seenMutex);
        seen.push_back({req.method, req.path, req.body, req.params, req.headers});
    }
    std::vector<Seen> requests()
    {
        std::lock_guard lock(seenMutex);
        return seen;
    }
    size_t requestsTo(const std::string& path)
    {
        size_t n = 0;
        for (const Seen& s : requests())
            n += s.path == path;
        return n;
    }
    // Runs the loop until the condition holds; the clock stands still while replies are awaited.
    static bool runUntil(const std::function<bool()>& condition)
    {
        return platform::RunLoop::main().runUntil(condition, 120);
    }
    // Every exchange has posted its result (its hold on the clock ends after the post), and the results
    // have been handled.
    static bool waitForExchanges()
    {
        bool done = runUntil([] { return platform::RunLoop::main().externalWork() == 0; });
        platform::RunLoop::main().runPending();
        return done;
    }

    LoopbackServer server;
    std::mutex seenMutex;
    std::vector<Seen> seen;
    int gridLoaded = 0;
};

} // namespace promo

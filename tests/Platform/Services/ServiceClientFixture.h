/*
 * Runs each service-client test against a loopback fake server on the manual clock. It gives tests
 * helpers to write settings, run the main loop, read the log, drop files into the home folder and
 * keep every request the fake received. Server handlers call note from their own threads, and
 * tests read a copy through requests.
 */
#pragma once

// The service clients on the manual clock against loopback fakes; settings.json of the binary's home
// points them at the fakes.

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"

#include "Support/LoopbackServer.h"
#include "Support/SettingsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ServiceClientFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual(platform::Clock::now());
        // A connection carries only one request, so each request opens a connection of its own.
        server.http.set_keep_alive_max_count(1);
        ASSERT_GT(server.start(), 0);
    }
    void TearDown() override
    {
        server.stop();
        // Stopping the server first lets client work that is still pending finish or fail. The
        // loop then runs until no external work is left, with a limit of 120, and finally drains
        // whatever that work posted.
        platform::RunLoop::main().runUntil([] { return platform::RunLoop::main().externalWork() == 0; }, 120);
        platform::RunLoop::main().runPending();
    }

    static void writeSettings(const std::map<std::string, std::string>& values) { writeSettingsFile(values); }

    static bool runUntil(const std::function<bool()>& condition)
    {
        return platform::RunLoop::main().runUntil(condition, 120);
    }

    static std::string logText()
    {
        std::ifstream in(platform::Paths::logs() + "/tavrin.log", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static std::string writeFile(const std::string& name, const std::string& bytes)
    {
        std::string path = platform::Paths::home() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    struct Seen {
        std::string path;
        std::string body;
        httplib::Headers headers;
        std::multimap<std::string, httplib::MultipartFormData> files;
    };
    // Server handlers call this from their threads, so seenMutex guards the shared list. The path,
    // body, headers and multipart parts of each request are kept.
    void note(const httplib::Request& req)
    {
        std::lock_guard lock(seenMutex);
        seen.push_back({req.path, req.body, req.headers, req.files});
    }
    // Hands back a copy taken under the lock, so a test can look through it while the server keeps
    // appending.
    std::vector<Seen> requests()
    {
        std::lock_guard lock(seenMutex);
        return seen;
    }

    LoopbackServer server;
    std::mutex seenMutex;
    std::vector<Seen> seen;
};

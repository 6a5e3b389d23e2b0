#pragma once

// The offer classes on the manual clock in the binary's home (its Documents emptied first, as the settings
// are read from that home's settings.json), with the shared catalogue of a tablet, a
// fake offer wall, an application whose address opener writes down instead of starting programs, and a
// loopback offer service when a test starts one.

#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/UrlOpener.h"
#include "Support/FakeOfferWallClient.h"
#include "Support/LoopbackServer.h"

#include "StoreDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class OfferFixture : public ::testing::Test {
protected:
    static constexpr double kNow = 700000000.0;

    void SetUp() override
    {
        std::filesystem::remove_all(platform::Paths::documents());
        std::filesystem::create_directories(platform::Paths::documents());
        platform::Clock::useManual(kNow);
        platform::Paths::setResources(TAVRIN_RESOURCES);
        applySettings();
        PurchasePacks::setSharedPurchasePacks(std::make_shared<TavPurchasePacks>(TavPurchasePacks::DeviceKind::Tablet,
            TavPurchasePacks::ProductPrefixes{}));
        auto client = std::make_unique<FakeOfferWallClient>();
        wall = client.get();
        platform::OfferWallClient::setShared(std::move(client));
        application = std::make_unique<platform::Application>();
        application->setUrlOpener(std::make_unique<platform::UrlOpener>(
            [this](const std::vector<std::string>& argv) {
                opened.push_back(argv.back());
                return true;
            },
            [](const std::string&) { return false; }));
    }
    void TearDown() override
    {
        server.stop();
        waitForExchanges();
        application.reset();
        platform::RunLoop::main().runPending();
    }

    // settings.json: the offer service (once started) and the apps the desktop has installed.
    void applySettings()
    {
        std::string apps;
        for (const std::string& app : installedApps)
            apps += (apps.empty() ? "\"" : ", \"") + app + "\"";
        std::ofstream(platform::Paths::home() + "/settings.json")
            << "{" << serviceSettings << "\"installedApps\": [" << apps << "]}";
        platform::Settings::shared().reload();
    }
    void install(const std::string& appId)
    {
        installedApps.push_back(appId);
        applySettings();
    }
    // The service at the loopback server, with its access code and keys.
    void startService()
    {
        server.http.set_keep_alive_max_count(1);
        ASSERT_GT(server.start(), 0);
        serviceSettings = "\"offerServiceURL\": \"" + server.url("")
            + "\", \"offerServiceAccessCode\": \"CODE0123456789ABCDEF\", "
              "\"offerServiceKeyTablet\": \"TABLETKEY0123456789A\", \"offerServiceKeyPhone\": "
              "\"PHONEKEY0123456789AB\", ";
        applySettings();
    }
    void note(const httplib::Request& req)
    {
        std::lock_guard lock(seenMutex);
        seen.push_back(req);
    }
    std::vector<httplib::Request> requests()
    {
        std::lock_guard lock(seenMutex);
        return seen;
    }
    static bool waitForExchanges()
    {
        bool done = platform::RunLoop::main().runUntil([] { return platform::RunLoop::main().externalWork() == 0; },
            120);
        platform::RunLoop::main().runPending();
        return done;
    }

    FakeOfferWallClient* wall = nullptr;
    std::unique_ptr<platform::Application> application;
    std::vector<std::string> opened;
    std::string serviceSettings;
    std::vector<std::string> installedApps;
    LoopbackServer server;
    std::mutex seenMutex;
    std::vector<httplib::Request> seen;
};

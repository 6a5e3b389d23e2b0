#pragma once

// The about screen and the newsletter question in an offscreen window on the manual clock: the app's
// configuration holder fed a server reply, settings of the test's choosing, and an application whose
// address opener only writes down what it was asked to open, on a desktop with a program for every scheme (so
// that what the screens refuse, they refuse themselves).

#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/UrlOpener.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace about {

namespace fs = std::filesystem;

class AboutFixture : public ::testing::Test {
protected:
    void SetUp() override { setUpDevice("tablet"); }

    void setUpDevice(const std::string& device)
    {
        platform::Clock::useManual(700000000.0);
        platform::Screen::configure(device);
        platform::Paths::setResources(TAVRIN_RESOURCES);
        fs::remove_all(platform::Paths::documents());
        fs::create_directories(platform::Paths::documents());
        fs::remove(platform::AnalyticsClient::eventLogPath());
        writeSettings(
            R"({"socialPageId": "1234567", "newsletterTokenSalt": "a fixed salt, for the tests only: 39 ch"})");
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        app = std::make_unique<platform::Application>();
        app->setUrlOpener(std::make_unique<platform::UrlOpener>(
            [this](const std::vector<std::string>& argv) {
                opened.push_back(argv.at(1));
                return true;
            },
            [](const std::string&) { return true; }));
    }
    void TearDown() override
    {
        while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        window.reset();
        platform::RunLoop::main().runPending();
        app.reset();
    }

    static void writeSettings(const std::string& json)
    {
        std::ofstream(platform::Paths::home() + "/settings.json") << json;
        platform::Settings::shared().reload();
    }
    // The server's configuration reply, as the app's holder would parse it.
    static AppsGridNews& configure(const std::string& json)
    {
        std::shared_ptr<AppsGridNews> holder = AppsGridNews::sharedAppsGridNews();
        holder->updateAppsGridWithJSONStr(json);
        return *holder;
    }

    void tap(platform::Point p)
    {
        window->touchInput().contactDown(1, p);
        window->touchInput().contactUp(1, p);
    }
    void tapView(const std::shared_ptr<platform::View>& view)
    {
        ASSERT_TRUE(view);
        tap(view->convertPointToWindow(view->bounds().center()));
    }
    // Taps the visible alert's button of that title; false when there is no such alert or button.
    bool tapAlertButton(const std::string& title)
    {
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        if (!alert)
            return false;
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            if (alert->buttonTitleAtIndex(i) == title) {
                std::shared_ptr<platform::Button> button = alert->buttonViewAtIndex(i);
                if (!button)
                    return false;
                tapView(button);
                return true;
            }
        return false;
    }
    static std::string alertMessage()
    {
        std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert();
        return alert ? alert->message() : "";
    }

    std::shared_ptr<platform::Window> window;
    std::unique_ptr<platform::Application> app;
    std::vector<std::string> opened;
};

} // namespace about

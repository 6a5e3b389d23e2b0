#pragma once

// The apps grid and the news splash on screen: an offscreen tablet window holding a host screen, an
// application whose address opener writes down what it would open (an app "qzinstalled" is on the desktop),
// and the content server's configuration loaded into the shared holder.

#include "PromoFixture.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/TouchInput.h"
#include "Platform/UI/UrlOpener.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

#include "Support/EventLog.h"

namespace promo {

class ScreenFixture : public PromoFixture {
protected:
    void SetUp() override
    {
        PromoFixture::SetUp();
        app = std::make_unique<platform::Application>();
        app->setUrlOpener(std::make_unique<platform::UrlOpener>(
            [this](const std::vector<std::string>& argv) {
                opened.push_back(argv.back());
                return true;
            },
            [](const std::string& scheme) { return scheme == "qzinstalled"; }));
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        host = std::make_shared<platform::ViewController>();
        window->addSubview(host->view());
        eventsBefore = readEventLog().size();
    }
    void TearDown() override
    {
        if (host->modalViewController())
            host->dismissModalViewControllerAnimated(false);
        platform::RunLoop::main().runFor(1);
        host.reset();
        window.reset();
        app.reset();
        PromoFixture::TearDown();
    }

    static void loadGrid(const std::string& json)
    {
        ASSERT_TRUE(AppsGridNews::sharedAppsGridNews()->updateAppsGridWithJSONStr(json)) << json;
    }
    // Taps the middle of a view as a finger would.
    void tap(const std::shared_ptr<platform::View>& view)
    {
        ASSERT_TRUE(view);
        platform::Point p = view->convertPointToWindow(view->bounds().center());
        window->touchInput().contactDown(1, p);
        window->touchInput().contactUp(1, p);
    }
    // The analytics events logged since the test began.
    std::vector<LoggedEvent> events() const
    {
        std::vector<LoggedEvent> all = readEventLog();
        return std::vector<LoggedEvent>(all.begin() + long(std::min(eventsBefore, all.size())), all.end());
    }
    static void runFor(double seconds) { platform::RunLoop::main().runFor(seconds); }

    std::unique_ptr<platform::Application> app;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> host;
    std::vector<std::string> opened;
    size_t eventsBefore = 0;
};

} // namespace promo

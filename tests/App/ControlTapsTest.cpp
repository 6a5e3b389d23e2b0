// The whole app driven by taps, as a user drives it: every control the scene shows answers a finger on it.
#include "AppRunFixture.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Net/Reachability.h"
#include "Support/DesktopHandlers.h"
#include "Support/EventLog.h"
#include "Support/FakePrograms.h"
#include "Support/LoopbackServer.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& os, Place p) { return os << str(p); }

class ControlTapsTest : public AppRunFixture {
protected:
    ControlTapsTest()
        : AppRunFixture("control-taps-test")
    {
    }

    void SetUp() override
    {
        AppRunFixture::SetUp();
        ASSERT_TRUE(tablet.loaded() && phone.loaded());
    }

    int runScript(const ScreenPlaces& device, const std::string& script, double quitAfter,
        const std::string& audioIn = "")
    {
        std::ofstream((dir / "script.txt").string()) << script;
        std::ostringstream arguments;
        arguments << (audioIn.empty() ? quietDevices(quitAfter) : "--audio-in '" + audioIn + "' --audio-out none ")
                  << "--device " << device.name << " --script '" << (dir / "script.txt").string() << "' --quit-after "
                  << quitAfter;
        return run(arguments.str());
    }

    std::string appLog() const
    {
        return platform::Files::readText((home / "Library" / "Logs" / "tavrin.log").string()).value_or("");
    }

    // The share sheet's button of that title after a recording (an MP4 video).
    static Place sheet(const ScreenPlaces& device, const std::string& title)
    {
        Place p = device.shareChoice(title);
        EXPECT_GE(p.x, 0) << "the sheet offers no " << title;
        return p;
    }

    std::vector<std::string> logged(const std::string& event, const std::string& key)
    {
        std::vector<std::string> values;
        for (const LoggedEvent& e : readEventLog())
            if (e.event == event && e.args.count(key))
                values.push_back(e.args.at(key));
        return values;
    }

    // Where a user's finger goes on each device kind.
    const ScreenPlaces tablet{"tablet", TAVRIN_RESOURCES};
    const ScreenPlaces phone{"phone", TAVRIN_RESOURCES};
};

// A replay is ended by tapping its button in the top corner, where the ad container lies too: the sheet
// comes back at once, long before the six-second replay would have ended by itself.
TEST_F(ControlTapsTest, TheReplayButtonEndsTheReplayIntoTheSheet)
{
    for (const ScreenPlaces* device : {&tablet, &phone}) {
        SCOPED_TRACE(device->name);
        std::ostringstream script;
        script << "at 1 tap " << device->record() << "\n"
               << "at 7 tap " << device->record() << "\n"
               << "at 8 tap " << sheet(*device, "Play") << "\n"
               << "at 9.5 tap " << device->replay() << "\n"
               << "at 10 tap " << sheet(*device, "Close") << "\n";
        ASSERT_EQ(runScript(*device, script.str(), 12), 0);
        EXPECT_EQ(logged("ShareMenuClicked", "video"), (std::vector<std::string>{"play", "close"}));
        fs::remove_all(home);
    }
}

// Every button of the share sheet takes its tap: each is tapped in a run of its own after a recording, since
// most of them open a screen of their own. The album and the mail client are fakes in the test's folder.
TEST_F(ControlTapsTest, EveryButtonOfTheShareSheet)
{
    FakePrograms programs{"control-taps-test-bin"};
    programs.install("xdg-user-dir", "echo '" + (dir / "videos").string() + "'");
    programs.installRecording("xdg-email");
    FakeDesktop desktop("control-taps-test");
    struct Choice {
        const char* title;
        const char* item;
    };
    const Choice choices[] = {{"Save to Photos", "library"}, {"Send via E-Mail", "email"},
        {"Upload to Facebook", "facebook"}, {"Upload to YouTube", "youtube"}, {"Close", "close"}};
    for (const ScreenPlaces* device : {&tablet, &phone})
        for (const Choice& choice : choices) {
            SCOPED_TRACE(std::string(device->name) + " " + choice.title);
            std::ostringstream script;
            script << "at 1 tap " << device->record() << "\n"
                   << "at 3 tap " << device->record() << "\n"
                   << "at 4 tap " << sheet(*device, choice.title) << "\n";
            ASSERT_EQ(runScript(*device, script.str(), 5), 0);
            EXPECT_EQ(logged("ShareMenuClicked", "video"), (std::vector<std::string>{choice.item}));
            fs::remove_all(home);
        }
}

// The dog's own buttons: drink, eat and burp say so in the event log; the telephone rings and the dog
// answers it, which a recording running meanwhile notes.
TEST_F(ControlTapsTest, TheCharacterButtons)
{
    for (const ScreenPlaces* device : {&tablet, &phone}) {
        SCOPED_TRACE(device->name);
        std::ostringstream script;
        script << "at 0.5 tap " << device->button("drink") << "\n"
               << "at 8 tap " << device->button("eat") << "\n"
               << "at 16 tap " << device->button("burp") << "\n"
               << "at 24 tap " << device->record() << "\n"
               << "at 25 tap " << device->button("telephone") << "\n"
               << "at 40 tap " << device->record() << "\n";
        ASSERT_EQ(runScript(*device, script.str(), 41), 0);
        std::vector<std::string> touches = logged("UITouches", "touches");
        EXPECT_EQ(touches, (std::vector<std::string>{"button_drink", "button_eat", "button_burp"}));
        EXPECT_EQ(logged("VideoRecording", "containsTelephoneCall"), (std::vector<std::string>{"YES"}));
        fs::remove_all(home);
    }
}

// Without a microphone the app greets the user with an alert; its button lets the scene be used.
TEST_F(ControlTapsTest, TheMicrophoneAlertsButton)
{
    for (const ScreenPlaces* device : {&tablet, &phone}) {
        SCOPED_TRACE(device->name);
        Place drink = device->button("drink");
        std::ostringstream script;
        script << "at 0.5 tap " << drink << "\n"
               << "at 1 tap " << device->alertButton("", "Plug in your microphone...", "OK", {}, 0) << "\n"
               << "at 1.5 tap " << drink << "\n";
        ASSERT_EQ(runScript(*device, script.str(), 3, "none"), 0);
        EXPECT_EQ(logged("UITouches", "touches"), (std::vector<std::string>{"button_drink"}))
            << "the first tap lands on the alert, the second on the button";
        fs::remove_all(home);
    }
}

// With the default settings no upload service is set up: choosing one on the sheet says so at once, in the
// flow's own error alert, before any video is made or any form shown; its OK brings the sheet back.
TEST_F(ControlTapsTest, AnUploadWithoutItsServiceSaysSoAtOnce)
{
    if (platform::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus()
        == platform::Reachability::Status::NotReachable)
        GTEST_SKIP() << "no network route: the sheet answers with the no-connection alert first";
    struct Choice {
        const char* title;
        const char* item;
        const char* message;
    };
    const Choice choices[] = {{"Upload to YouTube", "youtube", "The video service is not set up."},
        {"Upload to Facebook", "facebook", "The social service is not set up."}};
    for (const ScreenPlaces* device : {&tablet, &phone})
        for (const Choice& choice : choices) {
            SCOPED_TRACE(std::string(device->name) + " " + choice.item);
            Place ok = device->alertButton("Error", choice.message, "OK", {}, 0);
            ASSERT_GE(ok.x, 0);
            std::ostringstream script;
            script << "at 1 tap " << device->record() << "\n"
                   << "at 3 tap " << device->record() << "\n"
                   << "at 4 tap " << sheet(*device, choice.title) << "\n"
                   << "at 5 tap " << ok << "\n"
                   << "at 6 tap " << sheet(*device, "Close") << "\n";
            ASSERT_EQ(runScript(*device, script.str(), 7), 0);
            EXPECT_NE(appLog().find(std::string("AlertView: \"Error\" \"") + choice.message + "\""), std::string::npos)
                << appLog();
            EXPECT_FALSE(fs::exists(home / "Documents" / "AR" / "AR_Video.mp4")) << "no video was made";
            EXPECT_EQ(appLog().find("Converting"), std::string::npos);
            EXPECT_EQ(logged("ShareMenuClicked", "video"), (std::vector<std::string>{choice.item, "close"}))
                << "the choice is logged, and the sheet is back after the alert";
            fs::remove_all(home);
        }
}

// "Rate It!" without a store review page to open says so, instead of doing nothing.
TEST_F(ControlTapsTest, RateItWithoutAReviewPageSaysSo)
{
    FakePrograms programs{"control-taps-rate-bin"};
    programs.install("xdg-user-dir", "echo '" + (dir / "videos").string() + "'");
    const ScreenPlaces& device = tablet;
    Place saved = device.alertButton("", "Your video was saved to Photos.", "OK", {}, 0);
    Place rate = device.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 1);
    std::ostringstream script;
    script << "at 1 tap " << device.record() << "\n"
           << "at 3 tap " << device.record() << "\n"
           << "at 4 tap " << sheet(device, "Save to Photos") << "\n"
           << "at 8 tap " << saved << "\n"
           << "at 9 tap " << rate << "\n";
    ASSERT_EQ(runScript(device, script.str(), 10), 0);
    std::vector<std::string> rated = logged("RateAppOnAppStore", "userWillRate");
    EXPECT_EQ(rated, (std::vector<std::string>{"yes"}));
    EXPECT_NE(appLog().find("AlertView: \"Error\" \"The store's review page is not set up.\""), std::string::npos)
        << appLog();
}

// The about screen's Facebook icon, with a link that needs the page id and no page id set, says so.
TEST_F(ControlTapsTest, TheAboutFacebookIconWithoutAPageSaysSo)
{
    LoopbackServer server;
    server.http.set_keep_alive_max_count(1);
    server.http.Post(R"(/rest/.*)", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"aboutFBUrl": "https://www.facebook.com/profile.php?id=%@", "aboutTWUrl": "0"})",
            "application/json");
    });
    ASSERT_GT(server.start(), 0);
    fs::create_directories(home);
    std::ofstream(home / "settings.json") << R"({"contentServerHost": ")" << server.url("") << "\"}";
    // The tablet's about button, then the Facebook icon at the top left of the about sheet.
    ASSERT_EQ(runScript(tablet,
                  "at 3 tap " + str(tablet.aboutButton()) + "\nat 5 tap " + str(tablet.aboutIcon(0)) + "\n", 6),
        0);
    EXPECT_EQ(logged("AboutScreen", "clicked"), (std::vector<std::string>{"facebookIcon"}));
    EXPECT_NE(appLog().find("AlertView: \"Error\" \"The Facebook page is not set up.\""), std::string::npos)
        << appLog();
}

} // namespace

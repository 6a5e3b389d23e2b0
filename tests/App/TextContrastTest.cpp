// Every text of the app's screens reads against what lies behind it: the whole app is driven to each screen on
// the three device kinds, and at each one the script's survey gives every line of text drawn (its box and
// colour) and the screen without its texts. Each visible line must reach a contrast ratio of 4.5:1 with the
// mean colour behind its box.
#include "AppRunFixture.h"

#include "Platform/UI/Image.h"
#include "Support/DesktopHandlers.h"
#include "Support/EarlierPlayer.h"
#include "Support/FakeContentServer.h"
#include "Support/FakePrograms.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Config = fakecontent::FakeContentServer::Config;

// The relative luminance of an sRGB colour (components 0 to 1).
double luminance(double r, double g, double b)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrastRatio(double l1, double l2) { return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05); }

struct Reading {
    std::string text;
    double ratio;
    std::string detail; // the text's colour, what lies behind it, and where
};

// The visible lines of a survey and how each reads. A line is visible when the screen with texts differs
// from the one without them inside its box (a text under an opaque alert is not).
std::vector<Reading> readSurvey(const fs::path& base, std::string& error)
{
    std::ifstream in(base.string() + ".json");
    json survey = json::parse(in, nullptr, false);
    auto shown = platform::Image::fromFile(base.string() + ".png");
    auto behind = platform::Image::fromFile(base.string() + "-behind.png");
    if (!survey.is_object() || !shown || !behind) {
        error = "no survey at " + base.string();
        return {};
    }
    std::vector<Reading> readings;
    for (const json& line : survey["lines"]) {
        const json& box = line["box"];
        int x0 = std::max(0, int(std::floor(box[0].get<double>())));
        int y0 = std::max(0, int(std::floor(box[1].get<double>())));
        int x1 = std::min(behind->pixelWidth(), int(std::ceil(box[0].get<double>() + box[2].get<double>())));
        int y1 = std::min(behind->pixelHeight(), int(std::ceil(box[1].get<double>() + box[3].get<double>())));
        double sum[3] = {0, 0, 0};
        int count = 0, differing = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint32_t b = behind->pixelAt(x, y), s = shown->pixelAt(x, y);
                for (int c = 0; c < 3; ++c)
                    sum[c] += double((b >> (24 - 8 * c)) & 0xff) / 255.0;
                ++count;
                for (int shift = 8; shift < 32; shift += 8)
                    if (std::abs(int((b >> shift) & 0xff) - int((s >> shift) & 0xff)) > 24) {
                        ++differing;
                        break;
                    }
            }
        if (count == 0 || differing == 0)
            continue;
        const json& colour = line["color"];
        double alpha = colour[3].get<double>();
        double mean[3], text[3];
        for (int c = 0; c < 3; ++c) {
            mean[c] = sum[c] / count;
            // A see-through text is its colour over what lies behind it.
            text[c] = colour[c].get<double>() * alpha + mean[c] * (1 - alpha);
        }
        std::ostringstream detail;
        detail << "colour " << colour.dump() << " over " << mean[0] << ", " << mean[1] << ", " << mean[2] << " in "
               << box.dump();
        readings.push_back({line["text"].get<std::string>(),
            contrastRatio(luminance(text[0], text[1], text[2]), luminance(mean[0], mean[1], mean[2])), detail.str()});
    }
    return readings;
}

class TextContrastTest : public AppRunFixture, public ::testing::WithParamInterface<const char*> {
protected:
    TextContrastTest()
        : AppRunFixture("text-contrast-test")
        , places(GetParam(), TAVRIN_RESOURCES)
    {
    }

    void SetUp() override
    {
        AppRunFixture::SetUp();
        ASSERT_TRUE(places.loaded());
        ASSERT_TRUE(server.start());
    }

    // The script being written: taps, typing and surveys.
    std::ostringstream script;
    void tap(double t, Place p) { script << "at " << t << " tap " << str(p) << "\n"; }
    void type(double t, const std::string& text) { script << "at " << t << " type " << text << "\n"; }
    void survey(double t, const std::string& name)
    {
        script << "at " << t << " texts " << (dir / name).string() << "\n";
        surveys.push_back(name);
    }

    // Settings for the next run: the content server's address (unless told otherwise), and more.
    void writeSettings(json settings = json::object(), bool withServer = true)
    {
        if (withServer)
            settings["contentServerHost"] = server.url("");
        fs::create_directories(home);
        std::ofstream(home / "settings.json") << settings.dump();
    }

    // Runs the script written so far (then starts a new one).
    void runScript(double quitAfter, const std::string& more = "")
    {
        fs::path file = dir / ("script-" + std::to_string(++runs) + ".txt");
        std::ofstream(file) << script.str();
        script.str("");
        ASSERT_EQ(run(quietDevices(quitAfter) + "--device " + places.name + " --script '" + file.string()
                      + "' --quit-after " + std::to_string(quitAfter) + " " + more),
            0)
            << readText(dir / "stderr");
    }

    // Every survey taken shows the texts expected on it, and every visible line reads at 4.5:1 or better.
    void expectLegible(const std::map<std::string, std::vector<std::string>>& expected)
    {
        for (const std::string& name : surveys) {
            SCOPED_TRACE(places.name + " " + name);
            std::string error;
            std::vector<Reading> readings = readSurvey(dir / name, error);
            ASSERT_TRUE(error.empty()) << error;
            // The visible texts in drawing order, a line's words and a page's runs joined by blanks.
            std::string shown;
            for (const Reading& r : readings)
                shown += (shown.empty() ? "" : " ") + r.text;
            auto it = expected.find(name);
            if (it != expected.end()) {
                for (const std::string& text : it->second)
                    EXPECT_NE(shown.find(text), std::string::npos)
                        << "\"" << text << "\" is not on the screen: " << shown;
            }
            for (const Reading& r : readings)
                EXPECT_GE(r.ratio, 4.5) << "\"" << r.text << "\": " << r.detail;
        }
    }

    // A short recording that ends in the share sheet at 4 s.
    void recordShort()
    {
        tap(1, places.record());
        tap(3, places.record());
    }

    ScreenPlaces places;
    fakecontent::FakeContentServer server;
    std::vector<std::string> surveys;
    int runs = 0;
};

// The share sheet, the video form empty and filled in, its finished view under the rate dialog and alone.
TEST_P(TextContrastTest, TheShareSheetAndTheVideoForm)
{
    writeSettings({{"videoServiceUploadURL", server.url("/video/uploads")},
        {"videoServiceLoginURL", server.url("/video/login")}});
    recordShort();
    survey(3.8, "share-sheet");
    tap(4, places.shareChoice("Upload to YouTube"));
    survey(5.5, "video-form-empty");
    tap(6, places.shareElement("youtubeupload/usernameView"));
    type(6.2, "gallery.user");
    tap(6.5, places.shareElement("youtubeupload/passwordView"));
    type(6.7, "secret");
    tap(7, places.shareElement("youtubeupload/descriptionView"));
    type(7.2, "My dog reads the paper");
    survey(7.5, "video-form");
    // A tap in the gap below the description field, on no field or button, closes the keyboard, and a phone's
    // form slides back down. The point itself is what matters here, so it is written out.
    if (!places.tablet)
        tap(7.6, {160, 175});
    tap(8, places.shareElement("youtubeupload/shareButton"));
    survey(10, "video-finished-rate");
    tap(11, places.alertButton("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, 0));
    survey(12, "video-finished");
    runScript(13);
    expectLegible({{"share-sheet", {"Upload to YouTube", "Close"}},
        {"video-form-empty", {"Username:", "Password:", "Title:", "Description:", "Upload to YouTube"}},
        {"video-form", {"My dog reads the paper"}}, {"video-finished-rate", {"Like This App?", "Rate It!"}},
        {"video-finished", {"Post to Facebook", "Send via email"}}});
}

// Saving to the photos: the converting panel, the saved alert and the rate dialog; and the mail composer.
TEST_P(TextContrastTest, ThePhotosAndTheMailFlows)
{
    FakePrograms programs("text-contrast-bin");
    programs.install("xdg-user-dir", "echo '" + (dir / "videos").string() + "'");
    programs.installRecording("xdg-email");
    FakeDesktop desktop("text-contrast");
    writeSettings();
    recordShort();
    tap(4, places.shareChoice("Save to Photos"));
    survey(4.3, "converting");
    survey(8, "saved-to-photos");
    tap(9, places.alertButton("", "Your video was saved to Photos.", "OK", {}, 0));
    survey(10, "rate-dialog");
    runScript(11);
    fs::remove_all(home);
    writeSettings();
    recordShort();
    tap(4, places.shareChoice("Send via E-Mail"));
    survey(6, "mail-composer");
    runScript(7);
    expectLegible({{"converting", {"Converting video..."}}, {"saved-to-photos", {"Your video was saved to Photos."}},
        {"rate-dialog", {"Please rate it in the App Store!"}}, {"mail-composer", {"New Message", "Subject:"}}});
}

// The lab's store with its prices, and its confirm dialog over the lab.
TEST_P(TextContrastTest, TheStoreAndItsConfirmDialog)
{
    // Without the content server: nothing fills a tube before the first one is touched.
    writeSettings(json::object(), false);
    ASSERT_TRUE(saveEarlierPlayersStatus(home));
    tap(1.5, places.button("lab"));
    tap(3.5, places.tube(0));
    survey(5, "store");
    tap(5.5, places.storeButton(1));
    survey(6.5, "store-confirm");
    runScript(7);
    expectLegible({{"store", {"$1.99"}}, {"store-confirm", {"Confirm Purchase", "Buy"}}});
}

// The about screen (over the room on a phone) and the newsletter question over it.
TEST_P(TextContrastTest, TheAboutScreenAndTheNewsletterQuestion)
{
    server.setConfig(Config::About);
    writeSettings();
    tap(2, places.aboutButton());
    survey(4, "about");
    tap(5, places.aboutIcon(2));
    survey(6, "newsletter-question");
    runScript(7);
    expectLegible(
        {{"about", {"armchair", "Things", "Speak"}}, {"newsletter-question", {"Subscribe to Chumly Newsletter?"}}});
}

// The apps grid over the room's picture, then the store offering a grid app in place of a refill, and the
// offer screen.
TEST_P(TextContrastTest, TheAppsGridAndTheOfferScreen)
{
    server.setConfig(Config::Grid);
    writeSettings();
    ASSERT_TRUE(saveEarlierPlayersStatus(home));
    runScript(3);
    survey(2, "apps-grid");
    tap(3, places.gridClose());
    tap(4.5, places.button("lab"));
    tap(6.5, places.tube(0));
    tap(8.5, places.storeButton(0));
    survey(10.5, "offer");
    runScript(11);
    expectLegible({{"apps-grid", {"Chumly Collection", "Close", "Sum", "Pipe Turn"}},
        {"offer", {"Download and get:", "Install"}}});
}

// The news splash, on the second start after the entry arrived.
TEST_P(TextContrastTest, TheNewsSplash)
{
    server.setNews(true);
    writeSettings();
    runScript(3);
    survey(3, "news");
    runScript(4);
    expectLegible({{"news", {"The Rainfold Almanac"}}});
}

// The recording's countdown over the room, and the alert of a missing microphone.
TEST_P(TextContrastTest, TheCountdownAndTheMicrophoneAlert)
{
    writeSettings();
    tap(1, places.record());
    survey(37.3, "countdown");
    runScript(38);
    survey(1.5, "no-microphone");
    fs::path file = dir / "script-mic.txt";
    std::ofstream(file) << script.str();
    ASSERT_EQ(run("--audio-in none --audio-out none --device " + places.name + " --script '" + file.string()
                  + "' --quit-after 2"),
        0);
    // The recording started a little after the tap: 9 seconds are left.
    expectLegible({{"countdown", {"9"}}, {"no-microphone", {"microphone"}}});
}

INSTANTIATE_TEST_SUITE_P(DeviceKinds, TextContrastTest, ::testing::Values("tablet", "phone", "phone-retina"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

} // namespace

// The whole app and the social sign-on through the browser: "Upload to Facebook" without a session saves the
// share, registers the return scheme with the desktop, opens the browser and ends the app; a start with the
// browser's return address goes on with the same share up to the upload.
#include "AppRunFixture.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Support/EventLog.h"
#include "Support/FakePrograms.h"
#include "Support/LoopbackServer.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// Points the app's social sign-on at a loopback server and replaces xdg-open and xdg-mime with
// recording programs; XDG_DATA_HOME under dir receives the desktop entry, so the browser launch,
// the scheme registration and the REST calls can all be checked after a run.
class SocialSignOnAppTest : public AppRunFixture {
protected:
    SocialSignOnAppTest()
        : AppRunFixture("social-signon-test")
    {
    }

    void SetUp() override
    {
        AppRunFixture::SetUp();
        // Twelve seconds of silence at 11025 samples a second, which covers the recording the
        // first run makes from 2 s to 8 s.
        std::vector<int16_t> quiet(11025 * 12, 0);
        std::unique_ptr<platform::WavWriter> writer;
        ASSERT_EQ(platform::WavWriter::create((dir / "quiet.wav").string(),
                      platform::AudioStreamDescription::deviceFormat(), writer),
            0);
        writer->append(quiet.data(), quiet.size() * sizeof(int16_t));
        writer->finish();

        // Answers every /method/NAME call. Under the mutex it records NAME, any access_token field
        // and the size of any video field, because the server thread writes these while the test
        // reads them.
        server.http.Post(R"(/method/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                methods.push_back(req.matches[1]);
                if (req.files.count("access_token"))
                    tokens.push_back(req.files.find("access_token")->second.content);
                if (req.files.count("video"))
                    videoBytes = req.files.find("video")->second.content.size();
            }
            // The upload limit is 100000000 bytes, which is plenty for the recorded video; every
            // other method, including the upload, gets a link and a picture.
            if (std::string(req.matches[1]) == "facebook.video.getUploadLimits")
                res.set_content(R"({"size": 100000000})", "application/json");
            else
                res.set_content(R"({"link":"https://social.test/v/9","src_big":"https://social.test/9.jpg"})",
                    "application/json");
        });
        ASSERT_GT(server.start(), 0);
        fs::create_directories(home);
        // App id 4242 makes the return scheme fb4242, which appears in the redirect, the desktop
        // entry and the --open-url of the second run.
        std::ofstream(home / "settings.json")
            << "{\"socialAppId\": \"4242\", \"socialAuthorizeURL\": \"" << server.url("/oauth")
            << "\", \"socialRestURL\": \"" << server.url("") << "\"}";
        programs.installRecording("xdg-open");
        programs.installRecording("xdg-mime");
        ::setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
    }
    // Restores the environment and stops the server before the base fixture's own teardown.
    void TearDown() override
    {
        ::unsetenv("XDG_DATA_HOME");
        server.stop();
        AppRunFixture::TearDown();
    }
    // Each run overwrites script.txt and uses the same silent input with no sound output; more
    // adds --quit-after and, for the return, --open-url.
    int runScript(const std::string& script, const std::string& more)
    {
        std::ofstream((dir / "script.txt").string()) << script;
        return run("--audio-in '" + (dir / "quiet.wav").string() + "' --audio-out none --script '"
            + (dir / "script.txt").string() + "' " + more);
    }

    LoopbackServer server;
    FakePrograms programs{"social-signon-test-bin"};
    std::mutex mutex;
    std::vector<std::string> methods;
    std::vector<std::string> tokens;
    size_t videoBytes = 0;
};

TEST_F(SocialSignOnAppTest, TheBrowsersReturnResumesTheUpload)
{
    // Record, stop, then "Upload to Facebook". The app ends for the sign-on, long before the screenshot it was
    // asked for.
    ScreenPlaces places("tablet", TAVRIN_RESOURCES);
    ASSERT_TRUE(places.loaded());
    Place upload = places.shareChoice("Upload to Facebook");
    ASSERT_GE(upload.x, 0);
    std::string record = str(places.record());
    // Taps record at 2 s and 8 s, then the share choice at 9 s; the screenshot at 30 s comes
    // before the 40 s quit, so its absence shows that the app ended on its own.
    ASSERT_EQ(runScript("at 2 tap " + record + "\nat 8 tap " + record + "\nat 9 tap " + str(upload)
                      + "\nat 30 screenshot " + (dir / "late.png").string() + "\n",
                  "--quit-after 40"),
        0);
    EXPECT_FALSE(fs::exists(dir / "late.png")) << "the app went on after the sign-on started";
    std::vector<std::string> opened = programs.recordedArguments("xdg-open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(server.url("/oauth") + "?client_id=4242&redirect_uri=fb4242%3A%2F%2Fauthorize", 0), 0u);
    std::ifstream entry(dir / "xdg-data" / "applications" / "tavrin-fb4242.desktop");
    std::string entryText((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
    EXPECT_NE(entryText.find("MimeType=x-scheme-handler/fb4242;"), std::string::npos);
    EXPECT_NE(entryText.find(" --open-url %u"), std::string::npos);
    EXPECT_EQ(programs.awaitArguments("xdg-mime"),
        (std::vector<std::string>{"default", "tavrin-fb4242.desktop", "x-scheme-handler/fb4242"}));
    // The share saved before the app ended is what the second run resumes.
    auto saved = SharingSessionData::loadFromFile((home / "Documents" / SharingSessionData::kFileName).string());
    EXPECT_TRUE(saved->isSingleSignOnActive());
    EXPECT_EQ(saved->shareType(), ShareType::kShareVideoToFacebook);
    fs::path video = home / "Documents" / "AR" / "AR_Video.mp4";
    ASSERT_TRUE(fs::exists(video));

    // The return: the comment form's "Upload to Facebook" sends the video with the returned session.
    ASSERT_EQ(runScript("at 5 tap " + str(places.shareElement("facebookBeforeUploadView/shareButton")) + "\n",
                  "--open-url 'fb4242://authorize#access_token=TOKEN-77&expires_in=3600' --quit-after 20"),
        0);
    // Held while reading, because the handler's records were written on the server's thread.
    std::lock_guard lock(mutex);
    EXPECT_EQ(methods, (std::vector<std::string>{"facebook.video.getUploadLimits", "video.upload"}));
    // Both calls carry the token from the return address, one for the limits and one for the
    // upload.
    EXPECT_EQ(tokens, (std::vector<std::string>{"TOKEN-77", "TOKEN-77"}));
    EXPECT_EQ(videoBytes, fs::file_size(video));
    std::vector<LoggedEvent> events = readEventLog();
    EXPECT_NE(std::find(events.begin(), events.end(), LoggedEvent{0, "ShareMenuCompleted", {{"video", "facebook"}}}),
        events.end());
    std::ifstream log(home / "Library" / "Logs" / "tavrin.log");
    std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The token must reach the server, but it must not appear in the log.
    EXPECT_EQ(logText.find("TOKEN-77"), std::string::npos);
}

} // namespace

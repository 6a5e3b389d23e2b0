// The whole app: a performance recorded with the record button ends in the share sheet, and a choice there
// turns it into a video behind the converting screen.
#include "AppRunFixture.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Support/DesktopHandlers.h"
#include "Support/EventLog.h"
#include "Support/FakePrograms.h"
#include "Support/MediaProbe.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

Rgb pixel(const platform::Image& image, int x, int y)
{
    const std::vector<uint8_t>& p = image.pixels();
    size_t i = (size_t(y) * size_t(image.pixelWidth()) + size_t(x)) * 4;
    return {p[i], p[i + 1], p[i + 2]};
}

class RecordAndShareTest : public AppRunFixture {
protected:
    RecordAndShareTest()
        : AppRunFixture("record-share-test")
    {
    }

    // The album in the test's folder, and a mail hand-off that only notes what it was given, to the desktop's
    // mail program (or to none).
    void fakeDesktop(FakeDesktop::Mail mail = FakeDesktop::Mail::Program)
    {
        programs.install("xdg-user-dir", "echo '" + (dir / "videos").string() + "'");
        programs.installRecording("xdg-email");
        desktop.emplace("record-share-test", mail);
    }
    std::vector<fs::path> album() const
    {
        std::vector<fs::path> files;
        if (fs::exists(dir / "videos" / "Tavrin"))
            for (const auto& entry : fs::directory_iterator(dir / "videos" / "Tavrin"))
                files.push_back(entry.path());
        return files;
    }
    int runScript(const std::string& script, int quitAfter)
    {
        std::ofstream((dir / "script.txt").string()) << script;
        return run(quietDevices(12) + "--script '" + (dir / "script.txt").string() + "' --quit-after "
            + std::to_string(quitAfter));
    }

    // The tablet's share sheet button of that title, as a script's point.
    std::string sheet(const std::string& title) const
    {
        Place place = places.shareChoice(title);
        EXPECT_GE(place.x, 0) << "the sheet offers no " << title;
        return str(place);
    }

    // Where a user's finger goes on the tablet.
    const ScreenPlaces places{"tablet", TAVRIN_RESOURCES};
    // The record button, as a script's point.
    const std::string record = str(places.record());
    FakePrograms programs{"record-share-test-bin"};
    std::optional<FakeDesktop> desktop;
};

// Record at 2 s, stop at 8 s: the screenshot shows the sheet (its panel in the middle of the screen,
// the record button hidden), and the recording's duration was logged.
TEST_F(RecordAndShareTest, RecordWaitRecordShowsTheShareSheet)
{
    std::ofstream((dir / "script.txt").string()) << "at 2 tap " << record << "\n"
                                                 << "at 5 screenshot " << (dir / "recording.png").string() << "\n"
                                                 << "at 8 tap " << record << "\n"
                                                 << "at 9 screenshot " << (dir / "sheet.png").string() << "\n";
    ASSERT_EQ(run(quietDevices(12) + "--script '" + (dir / "script.txt").string() + "' --quit-after 10"), 0);

    std::vector<LoggedEvent> events = readEventLog();
    EXPECT_NE(std::find(events.begin(), events.end(), LoggedEvent{0, "VideoRecording", {{"duration", "5-10"}}}),
        events.end());

    std::shared_ptr<platform::Image> recording = platform::Image::fromFile((dir / "recording.png").string());
    std::shared_ptr<platform::Image> sheet = platform::Image::fromFile((dir / "sheet.png").string());
    ASSERT_TRUE(recording);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->pixelWidth(), 768);
    ASSERT_EQ(sheet->pixelHeight(), 1024);

    // The sheet's slate-blue panel, left of its buttons, where the character was before.
    for (int y : {400, 520, 640}) {
        SCOPED_TRACE(y);
        Rgb before = pixel(*recording, 242, y);
        Rgb panel = pixel(*sheet, 242, y);
        EXPECT_NEAR(panel.r, 64, 12);
        EXPECT_NEAR(panel.g, 77, 12);
        EXPECT_NEAR(panel.b, 102, 12);
        EXPECT_GT(std::abs(before.r - panel.r) + std::abs(before.g - panel.g) + std::abs(before.b - panel.b), 30);
    }
    // The record button (dark, with its red dot) is hidden under the sheet.
    Rgb dot = pixel(*recording, 60, 145);
    Rgb hidden = pixel(*sheet, 60, 145);
    EXPECT_GT(dot.r, dot.g + 60) << "the button blinks red while recording";
    EXPECT_LT(std::abs(hidden.r - hidden.g), 60) << "no red dot under the sheet";
}

// "Save to Photos" on the sheet: the share screen slides in with its converting view while the video is
// written (the run's clock waits for it), the video stays in Documents/AR, and a copy lands in the album.
TEST_F(RecordAndShareTest, SaveToPhotosShowsTheConvertingScreenAndSavesTheVideo)
{
    fakeDesktop();
    // The drink at 3 s is heard in the recording.
    ASSERT_TRUE(places.loaded());
    std::string drink = str(places.button("drink"));
    Place library = places.shareChoice("Save to Photos");
    std::ostringstream script;
    script << "at 2 tap " << record << "\n"
           << "at 3 tap " << drink << "\n"
           << "at 8 tap " << record << "\n"
           << "at 9 tap " << str(library) << "\n"
           << "at 9.29 screenshot " << (dir / "converting.png").string() << "\n";
    ASSERT_EQ(runScript(script.str(), 11), 0);

    std::vector<LoggedEvent> events = readEventLog();
    EXPECT_NE(std::find(events.begin(), events.end(), LoggedEvent{0, "ShareMenuClicked", {{"video", "library"}}}),
        events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), LoggedEvent{0, "ShareMenuCompleted", {{"video", "library"}}}),
        events.end());
    fs::path video = home / "Documents" / "AR" / "AR_Video.mp4";
    ASSERT_TRUE(fs::exists(video));
    EXPECT_GT(fs::file_size(video), 1000u);
    std::vector<fs::path> saved = album();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".mp4");
    EXPECT_EQ(fs::file_size(saved[0]), fs::file_size(video));
    // The saved video's sound is the recorded sound (the WAV the recording's sound was written to), from its
    // first sample on: not a moment later.
    std::vector<float> recorded = decodeAudio((home / "Documents" / "AR" / "AR_Audio.wav").string());
    std::vector<float> played = decodeAudio(saved[0].string());
    double energy = 0;
    for (float sample : recorded)
        energy += double(sample) * sample;
    ASSERT_GT(energy / double(recorded.size()), 1e-3) << "the recording has sound to compare";
    EXPECT_EQ(bestLag(recorded, played, 0, recorded.size(), 2048), 0);

    std::shared_ptr<platform::Image> converting = platform::Image::fromFile((dir / "converting.png").string());
    ASSERT_TRUE(converting);
    // The sheet's white button is gone under the dimmed scene.
    Rgb button = pixel(*converting, int(library.x), int(library.y));
    EXPECT_LT(button.r + button.g + button.b, 3 * 200);
    // Wherever the sliding screen is: a full progress bar, and white text a little above it.
    int barRow = -1;
    for (int y = 0; y < converting->pixelHeight() && barRow < 0; ++y) {
        int blue = 0;
        for (int x = 0; x < converting->pixelWidth(); ++x) {
            Rgb p = pixel(*converting, x, y);
            blue += p.b > 200 && p.r < 60 && p.g > 90 && p.g < 150;
        }
        if (blue > 300)
            barRow = y;
    }
    ASSERT_GE(barRow, 0) << "no progress bar on screen";
    int white = 0;
    for (int y = std::max(0, barRow - 70); y < barRow - 20; ++y)
        for (int x = 200; x < 568; ++x) {
            Rgb p = pixel(*converting, x, y);
            white += p.r > 230 && p.g > 230 && p.b > 230;
        }
    EXPECT_GT(white, 200) << "the \"Converting video...\" label";
}

// "Send via E-Mail" on the sheet: the composer comes over the share screen with the video attached; the
// user types a recipient, adds to the subject and writes a line under the text, and its Send button hands
// the mail as typed to the desktop's mail client with the MP4.
TEST_F(RecordAndShareTest, MailSendsTheVideoToTheMailClient)
{
    fakeDesktop();
    // The composer's To and Subject rows, its body, and its Send button.
    using Mail = ScreenPlaces::Mail;
    std::ostringstream script;
    script << "at 2 tap " << record << "\n"
           << "at 8 tap " << record << "\n"
           << "at 9 tap " << sheet("Send via E-Mail") << "\n"
           << "at 10.5 screenshot " << (dir / "composer.png").string() << "\n"
           << "at 10.6 tap " << str(places.mail(Mail::To)) << "\n"
           << "at 10.8 type sam@example.com\n"
           << "at 11 tap " << str(places.mail(Mail::Subject)) << "\n"
           << "at 11.2 type  for Sam\n"
           << "at 11.4 tap " << str(places.mail(Mail::Body)) << "\n"
           << "at 11.6 key return\n"
           << "at 11.7 type Look at him go!\n"
           << "at 12 tap " << str(places.mail(Mail::Send)) << "\n";
    ASSERT_EQ(runScript(script.str(), 14), 0);

    std::vector<std::string> args = programs.recordedArguments("xdg-email");
    ASSERT_FALSE(args.empty()) << "xdg-email never ran";
    auto attach = std::find(args.begin(), args.end(), "--attach");
    ASSERT_NE(attach, args.end());
    ASSERT_NE(attach + 1, args.end());
    fs::path attached = *(attach + 1);
    EXPECT_EQ(attached.filename(), "Tavrin.mp4");
    ASSERT_TRUE(fs::exists(attached));
    EXPECT_EQ(fs::file_size(attached), fs::file_size(home / "Documents" / "AR" / "AR_Video.mp4"));
    auto subject = std::find(args.begin(), args.end(), "--subject");
    ASSERT_NE(subject, args.end());
    EXPECT_EQ(*(subject + 1), "Tavrin video for Sam");
    auto body = std::find(args.begin(), args.end(), "--body");
    ASSERT_NE(body, args.end());
    EXPECT_EQ((body + 1)->rfind("Video size: ", 0), 0u) << *(body + 1);
    EXPECT_TRUE((body + 1)->ends_with(" kB\nLook at him go!")) << *(body + 1);
    EXPECT_EQ(args.back(), "sam@example.com");
    std::vector<LoggedEvent> events = readEventLog();
    EXPECT_NE(std::find(events.begin(), events.end(), LoggedEvent{0, "ShareMenuCompleted", {{"video", "email"}}}),
        events.end());
}

// xdg-email on a desktop without a mail program only fails, and only once the mail is written: the sheet's
// "Send via E-Mail" says at once that there is no mail client, and nothing is handed to xdg-email.
TEST_F(RecordAndShareTest, WithoutAMailProgramMailIsNotOffered)
{
    fakeDesktop(FakeDesktop::Mail::None);
    std::ostringstream script;
    script << "at 2 tap " << record << "\n"
           << "at 8 tap " << record << "\n"
           << "at 9 tap " << sheet("Send via E-Mail") << "\n"
           << "at 10.5 texts " << (dir / "after-mail").string() << "\n";
    ASSERT_EQ(runScript(script.str(), 11), 0);
    std::string texts = readText(dir / "after-mail.json");
    // (The alert's message, over two lines.)
    EXPECT_NE(texts.find("\"Cannot send email, you do not"), std::string::npos) << texts;
    EXPECT_NE(texts.find("have configured mail client\""), std::string::npos) << texts;
    EXPECT_EQ(texts.find("New Message"), std::string::npos) << "no composer";
    EXPECT_TRUE(programs.recordedArguments("xdg-email").empty());
}

} // namespace

// The time in each mode counts only while the scene runs: a share sheet left open for half a minute adds
// nothing, neither to the mode it paused nor to the mode the first idle step after it leaves.
TEST_F(RecordAndShareTest, TheSheetsPauseCountsForNoMode)
{
    ASSERT_TRUE(places.loaded());
    std::string drink = str(places.button("drink"));
    // The drink puts the newspaper down at 0.5 s (normal mode); record from 4 s to 6 s; the sheet's
    // "Close" at 36 s; the first idle step then opens the newspaper again (reading mode) until 38.5 s.
    std::ofstream((dir / "script.txt").string()) << "at 0.5 tap " << drink << "\n"
                                                 << "at 4 tap " << record << "\n"
                                                 << "at 6 tap " << record << "\n"
                                                 << "at 36 tap " << sheet("Close") << "\n";
    ASSERT_EQ(run(quietDevices(42) + "--script '" + (dir / "script.txt").string() + "' --quit-after 38.5"), 0);
    std::vector<LoggedEvent> events = readEventLog();
    EXPECT_NE(std::find(events.begin(), events.end(), LoggedEvent{0, "ShareMenuClicked", {{"video", "close"}}}),
        events.end());
    auto stats = std::find_if(events.begin(), events.end(),
        [](const LoggedEvent& e) { return e.event == "TimeModeStats"; });
    ASSERT_NE(stats, events.end());
    // Normal mode 5.5 s, reading 0.5 s + 2.4 s, no telephone, no lab.
    EXPECT_EQ(stats->args,
        (std::map<std::string, std::string>{{"normal", "<8s"}, {"reading", "<4s"}, {"telephoning", "<2s"},
            {"lab", "<2s"}}));
}

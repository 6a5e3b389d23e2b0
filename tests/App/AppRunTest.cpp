// The whole app, run as a user would start it: offscreen, on the virtual clock, with a WAV file for a
// microphone and another for the speakers, in a home of its own.
#include "AppRunFixture.h"
#include "Classes/Engine/SpokenUtterance.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavReader.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/Paths.h"
#include "Support/EventLog.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AppRunTest : public AppRunFixture {
protected:
    AppRunTest()
        : AppRunFixture("app-run-test")
    {
    }
    std::string sharingFile() const { return (home / "Documents" / "sharingSettings.plist").string(); }
};

// A sentence into the microphone comes back out of the speakers slower and deeper; the launch is the
// first event of the log; quitting saves the sharing state; nothing is printed, everything is logged.
// The dog starts behind its newspaper, where it answers speech with a sound of its own: a drink first
// makes it put the newspaper down, and the sentence comes once the drink is surely over.
TEST_F(AppRunTest, ASpokenSentenceIsAnsweredSlowerAndDeeper)
{
    const ScreenPlaces places("tablet", TAVRIN_RESOURCES);
    ASSERT_TRUE(places.loaded());
    std::ofstream((dir / "script.txt").string()) << "at 0.5 tap " << str(places.button("drink")) << "\n";
    std::string error;
    spoken::Utterance u = spoken::make(dir / "speech", "The quick brown fox jumps over the lazy dog", 50, error, 0.4,
        11.0, 2.0);
    ASSERT_FALSE(u.stream.empty()) << error;
    writeVoiceWav(dir / "SPEECH.wav", u.stream);
    ASSERT_EQ(run("--audio-in '" + (dir / "SPEECH.wav").string() + "' --audio-out '" + (dir / "REPLY.wav").string()
                  + "' --script '" + (dir / "script.txt").string() + "' --quit-after 20"),
        0);

    EXPECT_EQ(readText(dir / "stdout"), "");
    EXPECT_EQ(readText(dir / "stderr"), "");
    EXPECT_NE(readText(home / "Library" / "Logs" / "tavrin.log"), "") << "log lines still reach the log file";

    auto events = readEventLog();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), (LoggedEvent{0, "AppLaunched", {{"launchedVia", "homescreen"}}}));

    ASSERT_TRUE(fs::exists(sharingFile()));
    auto decoder = platform::KeyedArchive::decoder(sharingFile());
    ASSERT_TRUE(decoder) << "the saved sharing state is a keyed archive";
    EXPECT_TRUE(decoder->decodeObject<SharingSessionData>("sharingDataKey"));

    // The reply: what sounds after the sentence has ended. It begins as soon as the end is heard and holds the 30
    // buffers heard from the one before speech was detected to the quiet that ended it, played at 0.7 of the
    // speed, less the half of that quiet which is cut (3938 samples).
    std::vector<int16_t> reply = readVoiceWav(dir / "REPLY.wav");
    ASSERT_GT(reply.size(), u.voiceEnd);
    size_t start = replyStart(u.voiceEnd);
    EXPECT_TRUE(soundBeginsAt(reply, u.voiceEnd, start));
    EXPECT_EQ(soundEnd(reply), start + size_t(30 * 1103 / 0.7) - 3938);
    auto [peak, first, last] = spoken::loudStretch(reply, u.voiceEnd);
    ASSERT_GT(peak, 3000) << "the dog answered";
    double spokenSeconds = double(u.voiceEnd - u.voiceStart) / spoken::kRate;
    double replySeconds = double(last - first) / spoken::kRate;
    EXPECT_GT(replySeconds, spokenSeconds * 1.3) << "the reply is slower";
    double spokenPitch = spoken::medianPitch(u.stream, u.voiceStart, u.voiceEnd);
    double replyPitch = spoken::medianPitch(reply, first, last);
    ASSERT_GT(spokenPitch, 0);
    ASSERT_GT(replyPitch, 0);
    EXPECT_LT(replyPitch, spokenPitch * 0.9) << "the reply is deeper";
}

// The drink tapped at once, before the dog has heard the room, and a sentence begun while it drinks that
// goes on after listening comes back: the speakers give one reply, after the sentence and as soon after it
// as any reply, holding what was said once listening was back. On both device kinds.
TEST_F(AppRunTest, ASentenceBegunDuringTheDrinkIsAnsweredOnce)
{
    std::string error;
    spoken::Utterance u = spoken::make(dir / "speech",
        "The quick brown fox jumps over the lazy dog, and then it runs away", 50, error, 0.4, 6.5, 6.0);
    ASSERT_FALSE(u.stream.empty()) << error;
    writeVoiceWav(dir / "SPEECH.wav", u.stream);
    // The run's random choices are fixed, among them how long the dog drinks: listening comes back a second later
    // on the tablet than on the phone, and the reply holds the last 15 buffers heard up to the quiet that ends the
    // sentence on the tablet, 25 on the phone; slowed, less the quiet cut, in samples.
    const struct {
        const char* device;
        size_t replyLength;
    } cases[] = {{"tablet", 19698}, {"phone", 35455}};
    for (const auto& [device, replyLength] : cases) {
        SCOPED_TRACE(device);
        const ScreenPlaces places(device, TAVRIN_RESOURCES);
        ASSERT_TRUE(places.loaded());
        std::ofstream((dir / "script.txt").string()) << "at 0.5 tap " << str(places.button("drink")) << "\n";
        ASSERT_EQ(run(std::string("--device ") + device + " --audio-in '" + (dir / "SPEECH.wav").string()
                      + "' --audio-out '" + (dir / "REPLY.wav").string() + "' --script '"
                      + (dir / "script.txt").string() + "' --quit-after 16"),
            0);
        std::vector<int16_t> out = readVoiceWav(dir / "REPLY.wav");
        ASSERT_GT(out.size(), u.voiceEnd);
        // What the speakers play from a second into the sentence (the drink's sounds are over by then) on: nothing
        // over the sentence, then the reply as soon as its end is heard.
        size_t start = replyStart(u.voiceEnd);
        EXPECT_TRUE(soundBeginsAt(out, u.voiceStart + spoken::kRate, start));
        EXPECT_EQ(soundEnd(out), start + replyLength);
        auto [peak, first, last] = spoken::loudStretch(out, start);
        ASSERT_GT(peak, 3000) << "the dog answered";
        // One reply: no pause in it as long as the wait that ends a sentence (five buffers of 0.1 s).
        size_t longestPause = 0, pause = 0;
        for (size_t i = first; i < last; ++i) {
            pause = std::abs(int(out[i])) > peak / 20 ? 0 : pause + 1;
            longestPause = std::max(longestPause, pause);
        }
        EXPECT_LT(double(longestPause) / spoken::kRate, 0.5);
    }
}

// The launch event tells how the app was started; a push wins over an address. A push launch credits
// the push pack first; the status is saved on the way out either way.
TEST_F(AppRunTest, LaunchEventTellsHowTheAppWasStarted)
{
    struct Case {
        const char* arguments;
        const char* launchedVia;
        bool push;
    } cases[] = {
        {"", "homescreen", false},
        {"--open-url 'fb123456789012345://authorize#access_token=x'", "grid", false},
        {"--push-launch", "notification", true},
        {"--push-launch --open-url 'fb123456789012345://authorize'", "notification", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        fs::remove_all(home);
        ASSERT_EQ(run(std::string("--audio-in none --audio-out none --quit-after 1 ") + c.arguments), 0);
        auto events = readEventLog();
        if (c.push) {
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front(), (LoggedEvent{0, "RewardStats", {{"reward", "notification"}}}));
            events.erase(events.begin());
        }
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), (LoggedEvent{0, "AppLaunched", {{"launchedVia", c.launchedVia}}}));
        EXPECT_TRUE(fs::exists(sharingFile()));
        ASSERT_TRUE(fs::exists(TavStatus::statusFilePath()));
        // The push pack (3 of each tube), and the first run's daily pack: one unit in each of two tubes.
        auto status = TavStatus::loadStatus();
        const int32_t base = c.push ? 3 : 0;
        std::vector<int32_t> counts{status->tube1Count(), status->tube2Count(), status->tube3Count(),
            status->tube4Count()};
        EXPECT_EQ(std::count(counts.begin(), counts.end(), base + 1), 2);
        EXPECT_EQ(std::count(counts.begin(), counts.end(), base), 2);
    }
}

} // namespace

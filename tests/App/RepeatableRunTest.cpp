// A run on the virtual clock is the same run every time: one command run twice writes the same sound and the same
// screens, byte for byte, whatever the random choices in it (the drink's length, the pokes, the telephone's
// answers, the idle animations), the speech it hears and the content server's threads; another --seed makes
// other choices.
#include "AppRunFixture.h"
#include "Classes/Engine/SpokenUtterance.h"
#include "Support/FakeContentServer.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Config = fakecontent::FakeContentServer::Config;

class RepeatableRunTest : public AppRunFixture {
protected:
    RepeatableRunTest()
        : AppRunFixture("repeatable-run-test")
    {
    }

    void SetUp() override
    {
        AppRunFixture::SetUp();
        // The house ad's banner and the news check: replies that come from threads while the app runs.
        server.setConfig(Config::HouseAd);
        server.setNews(true);
        ASSERT_TRUE(server.start());
        std::string error;
        // A sentence begun while the dog drinks, which goes on after listening comes back.
        spoken::Utterance u = spoken::make(dir / "speech",
            "The quick brown fox jumps over the lazy dog, and then it runs away", 50, error, 0.4, 6.5, 4.0);
        ASSERT_FALSE(u.stream.empty()) << error;
        writeVoiceWav(dir / "speech.wav", u.stream);
    }

    // What one run wrote: the speakers' sound, each screenshot and the installation's identifier, as bytes.
    struct Outputs {
        std::vector<std::string> names;
        std::vector<std::string> bytes;
    };

    // Runs the same command in a fresh home, each run's files in a folder of its own: a drink at once, a poke on
    // the head, the telephone, food and a burp, with screenshots between them, and idle time to end with.
    Outputs runOnce(const std::string& device, const std::string& more = "")
    {
        fs::remove_all(home);
        fs::create_directories(home);
        std::ofstream(home / "settings.json") << R"({"contentServerHost": ")" << server.url("") << "\"}";
        fs::path out = dir / ("run-" + std::to_string(++m_runs));
        fs::create_directories(out);
        ScreenPlaces places(device, TAVRIN_RESOURCES);
        std::ostringstream script;
        script << "at 0.5 tap " << str(places.button("drink")) << "\n"
               << "at 5 screenshot " << (out / "drinking.png").string() << "\n"
               << "at 12 screenshot " << (out / "answering.png").string() << "\n"
               << "at 14 tap " << str(places.zone("head")) << "\n"
               << "at 15.5 screenshot " << (out / "poked.png").string() << "\n"
               << "at 17 tap " << str(places.button("telephone")) << "\n"
               << "at 19 screenshot " << (out / "telephone.png").string() << "\n"
               << "at 21 tap " << str(places.button("eat")) << "\n"
               << "at 23 tap " << str(places.button("burp")) << "\n"
               << "at 25 screenshot " << (out / "burp.png").string() << "\n";
        std::ofstream(out / "script.txt") << script.str();
        Outputs outputs;
        EXPECT_EQ(run("--device " + device + " --audio-in '" + (dir / "speech.wav").string() + "' --audio-out '"
                      + (out / "sound.wav").string() + "' --script '" + (out / "script.txt").string()
                      + "' --quit-after 36 --screenshot '" + (out / "idle.png").string() + "' " + more),
            0)
            << readText(dir / "stderr");
        for (const char* name :
            {"sound.wav", "drinking.png", "answering.png", "poked.png", "telephone.png", "burp.png", "idle.png"}) {
            outputs.names.push_back(name);
            outputs.bytes.push_back(readText(out / name));
            EXPECT_FALSE(outputs.bytes.back().empty()) << name << " was written";
        }
        // The new installation's identifier, which the server requests carry and the newsletter's mail shows.
        outputs.names.push_back("device-id");
        outputs.bytes.push_back(readText(home / "Library" / "device-id"));
        EXPECT_FALSE(outputs.bytes.back().empty()) << "the requests asked for an identifier";
        return outputs;
    }

    // The outputs whose bytes differ between two runs.
    static std::vector<std::string> differing(const Outputs& a, const Outputs& b)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < a.names.size(); ++i)
            if (a.bytes[i] != b.bytes[i])
                names.push_back(a.names[i]);
        return names;
    }

    fakecontent::FakeContentServer server;

private:
    int m_runs = 0;
};

TEST_F(RepeatableRunTest, TheSameCommandTwiceWritesTheSameSoundAndScreens)
{
    for (const char* device : {"tablet", "phone"}) {
        SCOPED_TRACE(device);
        Outputs first = runOnce(device);
        Outputs second = runOnce(device);
        EXPECT_EQ(differing(first, second), std::vector<std::string>{});
    }
}

// Another seed: other random choices, heard and seen; and the same seed again repeats them. Each of the seed's 64
// bits counts: 2^32 is another seed than 0.
TEST_F(RepeatableRunTest, AnotherSeedMakesOtherChoices)
{
    Outputs first = runOnce("tablet", "--seed 0");
    Outputs other = runOnce("tablet", "--seed 4294967296");
    // The drink lasts another length: it sounds and looks otherwise.
    std::vector<std::string> differ = differing(first, other);
    EXPECT_NE(std::find(differ.begin(), differ.end(), "sound.wav"), differ.end());
    EXPECT_NE(std::find(differ.begin(), differ.end(), "drinking.png"), differ.end());
    EXPECT_EQ(differing(other, runOnce("tablet", "--seed 4294967296")), std::vector<std::string>{});
}

} // namespace

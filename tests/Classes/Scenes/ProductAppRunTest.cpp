// The dog's scene in the whole app: touches given by a script reach their zones.
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Support/AppProcess.h"
#include "Support/EventLog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The centre of an entry of the bundle's tablet layout, as "X Y" in points.
std::string centreOf(const char* group, const char* name)
{
    std::ifstream in(fs::path(TAVRIN_RESOURCES) / "Layout" / "layout-tablet.json");
    auto layout = nlohmann::json::parse(in, nullptr, false);
    if (!layout.is_object() || !layout[group].contains(name))
        return {};
    auto frame = std::string(group) == "buttons" ? layout[group][name]["frame"] : layout[group][name];
    return std::to_string(frame[0].get<double>() + frame[2].get<double>() / 2) + " "
        + std::to_string(frame[1].get<double>() + frame[3].get<double>() / 2);
}

// After a drink has made the dog put its newspaper down, a tap on the belly and one on the head poke
// them: both zones are logged, and the head poke shows on screen.
TEST(ProductAppRun, ScriptedTapsOnTheBellyAndTheHead)
{
    fs::path dir = fs::temp_directory_path() / ("product-app-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path home = dir / "home";
    std::string drink = centreOf("buttons", "drink");
    std::string belly = centreOf("zones", "stomach");
    std::string head = centreOf("zones", "head");
    ASSERT_FALSE(drink.empty() || belly.empty() || head.empty());
    std::ofstream(dir / "script.txt") << "at 0.5 tap " << drink << "\n"
                                      << "at 11.0 tap " << belly << "\n"
                                      << "at 13.5 screenshot " << (dir / "idle.png").string() << "\n"
                                      << "at 14.0 tap " << head << "\n"
                                      << "at 14.6 screenshot " << (dir / "poke.png").string() << "\n";
    // A quiet room: without a microphone the app would greet the user with an alert first.
    {
        std::unique_ptr<platform::WavWriter> writer;
        ASSERT_EQ(platform::WavWriter::create((dir / "quiet.wav").string(),
                      platform::AudioStreamDescription::deviceFormat(), writer),
            0);
        std::vector<int16_t> quiet(11025 * 20, 0);
        writer->append(quiet.data(), quiet.size() * sizeof(int16_t));
        writer->finish();
    }
    std::string command = std::string("'") + TAVRIN_BINARY + "' --offscreen --virtual-time --audio-in '"
        + (dir / "quiet.wav").string() + "' --audio-out none --home '" + home.string() + "' --script '"
        + (dir / "script.txt").string() + "' --quit-after 16 >/dev/null 2>&1";
    EXPECT_EQ(apptest::runApp(command, dir / "sanitizer"), 0);

    std::string previousHome = platform::Paths::home();
    platform::Paths::setHome(home.string());
    std::vector<std::string> touches;
    for (const LoggedEvent& e : readEventLog())
        if (e.event == "UITouches")
            touches.push_back(e.args.count("touches") ? e.args.at("touches") : "");
    platform::Paths::setHome(previousHome);
    EXPECT_EQ(touches, (std::vector<std::string>{"button_drink", "poke_stomach", "poke_head"}));

    auto idle = platform::Image::fromFile((dir / "idle.png").string());
    auto poke = platform::Image::fromFile((dir / "poke.png").string());
    ASSERT_TRUE(idle && poke);
    ASSERT_EQ(idle->pixels().size(), poke->pixels().size());
    size_t differing = 0;
    for (size_t i = 0; i < idle->pixels().size(); ++i)
        differing += idle->pixels()[i] != poke->pixels()[i];
    EXPECT_GT(differing, idle->pixels().size() / 100) << "the head poke shows";
    fs::remove_all(dir);
}

} // namespace

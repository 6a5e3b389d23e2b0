// The lab in the whole app: a script taps the room's lab button, two tubes and then the chair; the
// units used stay used at the next start.
#include "AppRunFixture.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Paths.h"
#include "Support/EventLog.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class LabAppRun : public AppRunFixture {
protected:
    LabAppRun()
        : AppRunFixture("lab-app-run")
    {
    }
};

TEST_F(LabAppRun, TwoTubesMakeAnExperimentAndTheChairGoesBack)
{
    // Five units in each tube, nothing pending, the first-run reward long given.
    platform::Paths::setHome(home.string());
    {
        TavStatus status;
        status.setDidGiveInitialReward(true);
        for (int tube = 0; tube < 4; ++tube)
            status.giveRewardAtIndex(tube, 5);
        status.clearPendingRewards();
        ASSERT_TRUE(TavStatus::saveStatus(status));
    }
    // A quiet room: without a microphone the app would greet the user with an alert first.
    std::string devices = quietDevices(30);
    ScreenPlaces places("tablet", TAVRIN_RESOURCES);
    ASSERT_TRUE(places.loaded());
    std::string lab = str(places.button("lab")), chair = str(places.chair());
    // The yellow tube, then the green one.
    std::ofstream(dir / "script.txt") << "at 1.0 screenshot " << (dir / "room-before.png").string() << "\n"
                                      << "at 1.5 tap " << lab << "\n"
                                      << "at 3.0 screenshot " << (dir / "lab.png").string() << "\n"
                                      << "at 3.5 tap " << str(places.tube(0)) << "\n"
                                      << "at 3.8 tap " << str(places.tube(1)) << "\n"
                                      << "at 5.0 screenshot " << (dir / "pour.png").string() << "\n"
                                      << "at 16.0 tap " << chair << "\n"
                                      << "at 18.0 screenshot " << (dir / "room.png").string() << "\n";
    ASSERT_EQ(run(devices + "--script '" + (dir / "script.txt").string() + "' --quit-after 19"), 0);

    std::vector<std::string> touches, labTouches, experiments, labTime;
    for (const LoggedEvent& e : readEventLog()) {
        if (e.event == "UITouches")
            touches.push_back(e.args.at("touches"));
        else if (e.event == "UITouchesLab")
            labTouches.push_back(e.args.at("touches"));
        else if (e.event == "ExperimentsInLab")
            experiments.push_back(e.args.at("experiment"));
        else if (e.event == "TimeModeStats")
            labTime.push_back(e.args.at("lab"));
    }
    EXPECT_EQ(touches, std::vector<std::string>{"reading_button_lab"});
    EXPECT_EQ(labTouches, (std::vector<std::string>{"tube1Button", "tube2Button", "armchairButton"}));
    EXPECT_EQ(experiments, std::vector<std::string>{"gasoline"});
    EXPECT_EQ(labTime, std::vector<std::string>{"<15s"}) << "14.5 s in the lab";

    std::shared_ptr<TavStatus> saved = TavStatus::loadStatus();
    EXPECT_EQ(saved->tubeCount(0), 4);
    EXPECT_EQ(saved->tubeCount(1), 4);
    EXPECT_EQ(saved->tubeCount(2), 5);
    EXPECT_EQ(saved->tubeCount(3), 5);

    // The lab is another room; a pour changes it; back in the room, the room shows again.
    size_t pixels = 768 * 1024 * 4;
    EXPECT_GT(difference(dir / "room-before.png", dir / "lab.png"), pixels / 4);
    EXPECT_GT(difference(dir / "lab.png", dir / "pour.png"), pixels / 100);
    EXPECT_LT(difference(dir / "room-before.png", dir / "room.png"), pixels / 10);

    // The next start reads what the last one saved: yellow and cyan use one more yellow and the first cyan.
    std::ofstream(dir / "again.txt") << "at 1.5 tap " << lab << "\n"
                                     << "at 3.5 tap " << str(places.tube(0)) << "\n"
                                     << "at 3.8 tap " << str(places.tube(2)) << "\n"
                                     << "at 16.0 tap " << chair << "\n";
    ASSERT_EQ(run(devices + "--script '" + (dir / "again.txt").string() + "' --quit-after 19"), 0);
    experiments.clear();
    for (const LoggedEvent& e : readEventLog())
        if (e.event == "ExperimentsInLab")
            experiments.push_back(e.args.at("experiment"));
    ASSERT_FALSE(experiments.empty());
    EXPECT_EQ(experiments.back(), "smoke");
    saved = TavStatus::loadStatus();
    EXPECT_EQ(saved->tubeCount(0), 3);
    EXPECT_EQ(saved->tubeCount(1), 4);
    EXPECT_EQ(saved->tubeCount(2), 4);
    EXPECT_EQ(saved->tubeCount(3), 5);
}

} // namespace

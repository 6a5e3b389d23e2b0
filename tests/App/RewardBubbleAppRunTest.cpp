// The rewards bubble in the whole app: units credited while the app was closed show in the bubble over the
// room when it opens, and the bubble is gone 10 s later; what it showed is no longer pending.
#include "AppRunFixture.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

class RewardBubbleAppRun : public AppRunFixture {
protected:
    RewardBubbleAppRun()
        : AppRunFixture("reward-bubble-app-run")
    {
    }

    // The share of the pixels of a strip at the top of the bubble's body (right of the ribbon, above the
    // goods) that show the bubble's own picture there.
    static double bubbleShare(const platform::Image& shot)
    {
        const platform::Rect bubble = TavStatus::rewardsBubbleFrame(true);
        auto art = platform::Image::fromFile(std::string(TAVRIN_RESOURCES) + "/bubbleBigIpad.png");
        if (!art)
            return 0;
        auto near = [](uint32_t a, uint32_t b) {
            for (int shift = 8; shift < 32; shift += 8)
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 12)
                    return false;
            return true;
        };
        int same = 0, all = 0;
        for (int y = 30; y < 40; ++y) {
            for (int x = 400; x < 500; ++x) {
                same += near(shot.pixelAt(int(bubble.minX()) + x, int(bubble.minY()) + y), art->pixelAt(x, y));
                ++all;
            }
        }
        return double(same) / all;
    }
};

TEST_F(RewardBubbleAppRun, PendingRewardsShowInTheBubble)
{
    platform::Paths::setHome(home.string());
    {
        TavStatus status;
        status.setDidGiveInitialReward(true); // no first-run reward joins the bubble
        status.giveRewardAtIndex(1, 5);
        status.giveRewardAtIndex(2, 3);
        ASSERT_TRUE(TavStatus::saveStatus(status));
    }
    std::ofstream(dir / "script.txt") << "at 3.0 screenshot " << (dir / "bubble.png").string() << "\n"
                                      << "at 14.0 screenshot " << (dir / "after.png").string() << "\n";
    ASSERT_EQ(run(quietDevices(16) + "--script '" + (dir / "script.txt").string() + "' --quit-after 15"), 0);

    auto shown = platform::Image::fromFile((dir / "bubble.png").string());
    auto after = platform::Image::fromFile((dir / "after.png").string());
    ASSERT_TRUE(shown && after);
    EXPECT_GT(bubbleShare(*shown), 0.95) << "the bubble over the room";
    EXPECT_LT(bubbleShare(*after), 0.5) << "gone after 10 s";

    auto saved = TavStatus::loadStatus();
    EXPECT_EQ(saved->tube2Count(), 5);
    EXPECT_EQ(saved->pendingRewardTubeCount(1), 0) << "shown, so no longer pending";
    EXPECT_EQ(saved->pendingRewardTubeCount(2), 0);
}

} // namespace

// The store in the whole app: a script taps the room's lab button, the empty yellow tube, the store's
// single-tube button and the confirm dialog's "Buy"; the bought units reach the saved status.
#include "AppRunFixture.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Image.h"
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

class PurchaseAppRun : public AppRunFixture {
protected:
    PurchaseAppRun()
        : AppRunFixture("purchase-app-run")
    {
    }

    // The lab sends the user to the store only on a machine with a network route.
    void SetUp() override
    {
        AppRunFixture::SetUp();
        if (platform::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus()
            == platform::Reachability::Status::NotReachable)
            GTEST_SKIP() << "no network route: the lab keeps the store closed";
    }

    // Five units in every tube but the yellow one, nothing pending, the first-run reward long given.
    void saveStatusWithEmptyYellowTube()
    {
        platform::Paths::setHome(home.string());
        TavStatus status;
        status.setDidGiveInitialReward(true);
        for (int tube = 1; tube < 4; ++tube)
            status.giveRewardAtIndex(tube, 5);
        status.clearPendingRewards();
        ASSERT_TRUE(TavStatus::saveStatus(status));
    }

    static std::vector<LoggedEvent> storeEvents()
    {
        std::vector<LoggedEvent> found;
        for (const LoggedEvent& e : readEventLog())
            if (e.event.rfind("InAppPurchase", 0) == 0)
                found.push_back(e);
        return found;
    }
};

TEST_F(PurchaseAppRun, BuyingTheEmptyYellowTubeFillsItInTheSavedStatus)
{
    saveStatusWithEmptyYellowTube();
    ScreenPlaces places("tablet", TAVRIN_RESOURCES);
    ASSERT_TRUE(places.loaded());
    Place buy = places.confirmPurchase("com.mimblet.tavrinhd.refilltube1", 1);
    ASSERT_GE(buy.x, 0);
    // The room's lab button, the lab's yellow tube, and the store's single-tube button, first of three in the
    // stack.
    std::ofstream(dir / "script.txt") << "at 1.5 tap " << str(places.button("lab")) << "\n"
                                      << "at 3.0 screenshot " << (dir / "lab.png").string() << "\n"
                                      << "at 3.5 tap " << str(places.tube(0)) << "\n"
                                      << "at 5.0 screenshot " << (dir / "store-tablet.png").string() << "\n"
                                      << "at 5.5 tap " << str(places.storeButton(0)) << "\n"
                                      << "at 6.5 tap " << str(buy) << "\n"
                                      << "at 18.0 screenshot " << (dir / "lab-after.png").string() << "\n";
    ASSERT_EQ(run(quietDevices(22) + "--script '" + (dir / "script.txt").string() + "' --quit-after 19"), 0);

    EXPECT_EQ(storeEvents(),
        (std::vector<LoggedEvent>{{0, "InAppPurchaseScreen", {}},
            {0, "InAppPurchaseStarted", {{"purchaseItem", "tube1"}}},
            {0, "InAppPurchaseCompleted", {{"purchaseItem", "com.mimblet.tavrinhd.refilltube1"}}}}));
    std::shared_ptr<TavStatus> saved = TavStatus::loadStatus();
    EXPECT_EQ(saved->tubeCount(0), 75);
    EXPECT_EQ(saved->tubeCount(1), 5);
    // Back in the lab, the rewards bubble showed what was bought (so nothing is pending any more) and went
    // 10 s later.
    EXPECT_EQ(saved->pendingRewardTubeCount(0), 0);
    EXPECT_FALSE(saved->pendingRewardsContainsPaidItem());

    // The store covers the lab with its buttons, and is gone again after the purchase.
    const size_t pixels = 768 * 1024 * 4;
    EXPECT_GT(difference(dir / "lab.png", dir / "store-tablet.png"), pixels / 4);
    EXPECT_LT(difference(dir / "lab.png", dir / "lab-after.png"), pixels / 10);
}

TEST_F(PurchaseAppRun, ThePhoneStoreOpensFromTheEmptyTube)
{
    saveStatusWithEmptyYellowTube();
    // The room's lab button and the yellow tube.
    ScreenPlaces places("phone", TAVRIN_RESOURCES);
    ASSERT_TRUE(places.loaded());
    std::ofstream(dir / "script.txt") << "at 1.5 tap " << str(places.button("lab")) << "\n"
                                      << "at 3.0 screenshot " << (dir / "lab.png").string() << "\n"
                                      << "at 3.5 tap " << str(places.tube(0)) << "\n"
                                      << "at 5.0 screenshot " << (dir / "store-phone.png").string() << "\n";
    ASSERT_EQ(run(quietDevices(8) + "--device phone --script '" + (dir / "script.txt").string() + "' --quit-after 6"),
        0);

    EXPECT_EQ(storeEvents(), (std::vector<LoggedEvent>{{0, "InAppPurchaseScreen", {}}}));
    auto shot = platform::Image::fromFile((dir / "store-phone.png").string());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (platform::Size{320, 480}));
    EXPECT_GT(difference(dir / "lab.png", dir / "store-phone.png"), size_t(320 * 480 * 4 / 4));
}

} // namespace

// The rewards bubble in an offscreen window on the manual clock: where the goods and their amounts go,
// the free ribbon, the 10 s auto-hide held and restarted around a news splash, and taps on the bubble
// and on an item; and the bubble the status shows after a credit.
#include "Classes/Store/RewardAchivementBubble.h"
#include "Classes/Store/RewardsBubbleManager.h"
#include "Classes/Store/RewardsViewVisibility.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"

#include "OfferFixture.h"

#include <cmath>

namespace {

using platform::RunLoop;

class Scene : public platform::ViewController, public RewardsBubbleParent, public RewardsViewVisibility {
public:
    void didHideRewardsBubble() override { ++hidden; }
    bool isViewVisibleForRewards() const override { return true; }
    int hidden = 0;
};

class RewardBubbleTest : public OfferFixture {
protected:
    void SetUp() override
    {
        OfferFixture::SetUp();
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        scene = std::make_shared<Scene>();
        window->addSubview(scene->view());
    }
    void TearDown() override
    {
        scene.reset();
        window.reset();
        OfferFixture::TearDown();
    }
    std::shared_ptr<RewardAchivementBubble> show(const std::vector<AppCircleReward>& rewards, bool free,
        std::weak_ptr<platform::ViewController> parent)
    {
        auto bubble = std::make_shared<RewardAchivementBubble>(TavStatus::rewardsBubbleFrame(
                                                                   platform::Screen::main().isTablet()),
            parent);
        scene->view()->addSubview(bubble);
        bubble->setShowFreeLabel(free);
        bubble->showRewards(rewards);
        return bubble;
    }
    static std::vector<platform::View*> itemButtons(const RewardAchivementBubble& bubble)
    {
        std::vector<platform::View*> items;
        for (const auto& v : bubble.subviews())
            if (dynamic_cast<platform::Button*>(v.get()))
                items.push_back(v.get());
        return items;
    }
    void tap(const platform::View& view)
    {
        platform::Point p = view.convertPointToWindow(view.bounds().center());
        window->touchInput().contactDown(1, p);
        window->touchInput().contactUp(1, p);
        RunLoop::main().runPending();
    }
    bool isOpen(const std::shared_ptr<RewardAchivementBubble>& bubble) const
    {
        const auto& open = RewardsBubbleManager::sharedManager().rewardsBubbles();
        return std::find(open.begin(), open.end(), bubble) != open.end() && bubble->superview();
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<Scene> scene;
    std::shared_ptr<platform::ViewController> presenterWithoutListener = std::make_shared<platform::ViewController>();
};

// The goods are spread evenly over the bubble's width (534 or 267 points, spacing rounded), each with its
// "+N" under it; the ribbon is drawn only when asked for, centred at the top.
TEST_F(RewardBubbleTest, Layout)
{
    const std::vector<AppCircleReward> four{{"tube1", 1}, {"tube2", 2}, {"tube3", 3}, {"tube4", 40}};
    struct Case {
        const char* device;
        size_t n;
        std::vector<double> centres;
    };
    const Case cases[] = {
        {"tablet", 1, {267}},
        {"tablet", 4, {107, 214, 321, 428}},
        {"phone", 1, {134}},
        {"phone", 4, {53, 106, 159, 212}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.n));
        useStoreDevice(c.device);
        const bool tablet = std::string(c.device) == "tablet";
        auto bubble = show({four.begin(), four.begin() + std::ptrdiff_t(c.n)}, false, scene);
        EXPECT_EQ(bubble->frame(), TavStatus::rewardsBubbleFrame(tablet));
        std::vector<platform::View*> items = itemButtons(*bubble);
        ASSERT_EQ(items.size(), c.n);
        for (size_t k = 0; k < c.n; ++k) {
            platform::Rect item = items[k]->frame();
            EXPECT_EQ(item.center().x, c.centres[k]);
            EXPECT_EQ(item.minY(), tablet ? 80 : 40);
            EXPECT_FALSE(item.isEmpty()) << "the tube's picture";
        }
        // Under each item an amount, nudged left; nothing else: no ribbon.
        std::vector<platform::Rect> amounts;
        for (const auto& v : bubble->subviews())
            if (dynamic_cast<platform::ImageView*>(v.get()))
                amounts.push_back(v->frame());
        ASSERT_EQ(amounts.size(), c.n);
        platform::Rect first = items[0]->frame();
        EXPECT_EQ(amounts[0].minY(), std::trunc(first.maxY()));
        EXPECT_LT(amounts[0].center().x, first.center().x);
        bubble->closeRewardsBuble();
    }
    useStoreDevice("tablet");
    auto ribboned = show({{"tube1", 1}}, true, scene);
    platform::View* ribbon = ribboned->subviews().back().get();
    EXPECT_EQ(ribbon->frame(), platform::Rect(267 - 110, 20, 220, 60));
}

// The bubble closes 10 s after it showed; a splash that comes up meanwhile holds it, and when the splash
// closes it gets a full 10 s again. The parent hears of the close; one that does not listen is no trouble.
TEST_F(RewardBubbleTest, AutoHideHeldDuringASplash)
{
    auto bubble = show({{"tube2", 5}}, true, scene);
    auto other = show({{"tube1", 1}}, false, std::weak_ptr<platform::ViewController>(presenterWithoutListener));
    RunLoop::main().runFor(8);
    RewardsBubbleManager::sharedManager().cancelRewardsBubblesAutoHide();
    RunLoop::main().runFor(12);
    EXPECT_TRUE(isOpen(bubble)) << "held while the splash shows";
    RewardsBubbleManager::sharedManager().resumeRewardsBubblesAutoHide();
    RunLoop::main().runFor(9.9);
    EXPECT_TRUE(isOpen(bubble));
    EXPECT_EQ(scene->hidden, 0);
    RunLoop::main().runFor(0.2);
    EXPECT_FALSE(isOpen(bubble));
    EXPECT_FALSE(isOpen(other));
    EXPECT_EQ(scene->hidden, 1);
    EXPECT_TRUE(RewardsBubbleManager::sharedManager().rewardsBubbles().empty());
}

// Every restart of the auto-hide gives the bubble its whole 10 s from then on, never the rest of an earlier
// one: a resume while the hide is still pending, a second hold and resume, a second showing.
TEST_F(RewardBubbleTest, EachRestartOfTheAutoHideRunsItsWholeDelay)
{
    struct Step {
        double at;
        const char* what; // "hold", "resume" or "show"
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double closesAt;
    };
    const Case cases[] = {
        {"resumed while its hide is pending", {{8, "resume"}}, 18},
        {"held and resumed twice", {{2, "hold"}, {4, "resume"}, {6, "hold"}, {10, "resume"}}, 20},
        {"shown a second time", {{8, "show"}}, 18},
    };
    RewardsBubbleManager& manager = RewardsBubbleManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->hidden = 0;
        double start = platform::Clock::monotonic();
        auto bubble = show({{"tube2", 5}}, false, scene);
        auto runTo = [&](double t) { RunLoop::main().runFor(start + t - platform::Clock::monotonic()); };
        for (const Step& step : c.steps) {
            runTo(step.at);
            ASSERT_TRUE(isOpen(bubble)) << "at " << step.at;
            if (std::string(step.what) == "hold")
                manager.cancelRewardsBubblesAutoHide();
            else if (std::string(step.what) == "resume")
                manager.resumeRewardsBubblesAutoHide();
            else
                bubble->showRewards({{"tube2", 5}});
        }
        runTo(c.closesAt - 0.1);
        EXPECT_TRUE(isOpen(bubble)) << "still open just before " << c.closesAt << " s";
        runTo(c.closesAt + 0.1);
        EXPECT_FALSE(isOpen(bubble)) << "closed at " << c.closesAt << " s";
        EXPECT_EQ(scene->hidden, 1) << "closed once";
        RunLoop::main().runFor(20);
        EXPECT_EQ(scene->hidden, 1) << "no earlier hide left to run";
    }
}

// A tap on the bubble or on one of its goods closes it at once.
TEST_F(RewardBubbleTest, TapCloses)
{
    auto bubble = show({{"tube2", 5}, {"tube3", 2}}, false, scene);
    tap(*itemButtons(*bubble)[1]);
    EXPECT_FALSE(isOpen(bubble));
    EXPECT_EQ(scene->hidden, 1);

    bubble = show({{"tube2", 5}}, false, scene);
    window->touchInput().contactDown(1, bubble->convertPointToWindow({5, 130}));
    RunLoop::main().runPending();
    EXPECT_FALSE(isOpen(bubble)) << "on touch down";
    window->touchInput().contactUp(1, bubble->convertPointToWindow({5, 130}));
    EXPECT_EQ(scene->hidden, 2);
    RunLoop::main().runFor(11);
    EXPECT_EQ(scene->hidden, 2) << "no second close";
}

// A credit shows its goods in the status's bubble over a screen that allows it; 10 s later it is gone.
TEST_F(RewardBubbleTest, StatusShowsWhatWasCredited)
{
    TavStatus status;
    status.didPurchasePackWithId("tube3");
    status.didPurchasePackWithId("tube1");
    status.setCanShowRewardsBubble(true);
    status.checkForPendingRewardsToShowInViewController(scene.get());
    const auto& open = RewardsBubbleManager::sharedManager().rewardsBubbles();
    ASSERT_EQ(open.size(), 1u);
    auto bubble = open[0];
    EXPECT_EQ(bubble->superview(), scene->view().get());
    EXPECT_EQ(itemButtons(*bubble).size(), 2u);
    EXPECT_FALSE(bubble->showFreeLabel()) << "the offer packs are no free packs";
    EXPECT_EQ(status.pendingRewardTubeCount(2), 0);
    RunLoop::main().runFor(10.1);
    EXPECT_FALSE(isOpen(bubble));
}

} // namespace

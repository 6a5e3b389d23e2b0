#pragma once

#include "Classes/Store/AppCircleReward.h"
#include "Platform/UI/Button.h"

#include <memory>
#include <vector>

namespace platform {
class ViewController;
}

// A screen told when a rewards bubble over it has gone.
class RewardsBubbleParent {
public:
    virtual ~RewardsBubbleParent() = default;
    virtual void didHideRewardsBubble() = 0;
};

// The speech bubble that shows what arrived while the player was not looking: each item's picture with
// "+N" under it, and a "free" ribbon when nothing of it was paid for. It goes on a tap (on the bubble or an
// item) or 10 s after it showed; the scene can hold that time while a news splash covers it
// (RewardsBubbleManager). Make it with std::make_shared. Main thread only.
class RewardAchivementBubble : public platform::Button {
public:
    static constexpr double kAutoHideDelay = 10.0;

    // The parent is not kept alive by the bubble; it is told when the bubble hides if it is a
    // RewardsBubbleParent.
    RewardAchivementBubble(const platform::Rect& frame, std::weak_ptr<platform::ViewController> parentDelegate);
    ~RewardAchivementBubble() override;

    const std::weak_ptr<platform::ViewController>& parentDelegate() const { return m_parentDelegate; }
    void setParentDelegate(std::weak_ptr<platform::ViewController> parent) { m_parentDelegate = std::move(parent); }
    bool showFreeLabel() const { return m_showFreeLabel; }
    // Set before showRewards.
    void setShowFreeLabel(bool show) { m_showFreeLabel = show; }

    // Lays out the rewards, starts the 10 s and joins the open bubbles.
    void showRewards(const std::vector<AppCircleReward>& rewards);
    // Leaves the open bubbles and the screen, and tells the parent.
    void closeRewardsBuble();
    void closeRewardsBubleAndOpenBubble(platform::Button* sender);
    // A full 10 s from now.
    void resumeAutoHide();
    void cancelAutoHide();

private:
    std::weak_ptr<platform::ViewController> m_parentDelegate;
    bool m_showFreeLabel = false;
};

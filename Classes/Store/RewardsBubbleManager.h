#pragma once

#include <memory>
#include <vector>

class RewardAchivementBubble;

// The open rewards bubbles, so that their auto-hide can be held and restarted together.
class RewardsBubbleManager {
public:
    static RewardsBubbleManager& sharedManager();

    void addRewardsBubble(std::shared_ptr<RewardAchivementBubble> bubble);
    void removeRewardsBubble(const RewardAchivementBubble* bubble);
    void cancelRewardsBubblesAutoHide();
    void resumeRewardsBubblesAutoHide();
    const std::vector<std::shared_ptr<RewardAchivementBubble>>& rewardsBubbles() const { return m_rewardsBubbles; }

private:
    std::vector<std::shared_ptr<RewardAchivementBubble>> m_rewardsBubbles;
};

/*
 * Keeps one process-wide list of open bubbles, which the list holds alive until removed, so the
 * scene can hold or restart every auto-hide timer at once.
 */
#include "Classes/Store/RewardsBubbleManager.h"

#include "Classes/Store/RewardAchivementBubble.h"

#include <algorithm>

RewardsBubbleManager& RewardsBubbleManager::sharedManager()
{
    static RewardsBubbleManager manager;
    return manager;
}

void RewardsBubbleManager::addRewardsBubble(std::shared_ptr<RewardAchivementBubble> bubble)
{
    // A null or already listed bubble is ignored, so each bubble is listed once.
    if (bubble && std::find(m_rewardsBubbles.begin(), m_rewardsBubbles.end(), bubble) == m_rewardsBubbles.end())
        m_rewardsBubbles.push_back(std::move(bubble));
}

void RewardsBubbleManager::removeRewardsBubble(const RewardAchivementBubble* bubble)
{
    std::erase_if(m_rewardsBubbles, [bubble](const auto& open) { return open.get() == bubble; });
}

void RewardsBubbleManager::cancelRewardsBubblesAutoHide()
{
    // Iterates over a copy, so a bubble that leaves the list during its call does not disturb the
    // loop.
    for (const auto& bubble : std::vector(m_rewardsBubbles))
        bubble->cancelAutoHide();
}

void RewardsBubbleManager::resumeRewardsBubblesAutoHide()
{
    for (const auto& bubble : std::vector(m_rewardsBubbles))
        bubble->resumeAutoHide();
}

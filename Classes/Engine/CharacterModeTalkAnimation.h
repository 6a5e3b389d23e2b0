#pragma once

#include "Classes/Engine/TalkAnimation.h"

// The talking mouth with one set of mouth frames per character mode (0 reading, 1 normal, 2 on the
// phone). The sets are kept apart; the frame list is always the current mode's set, so everything that
// works on the frame list (the clock, preloading, splicing) sees plain frame paths.
class CharacterModeTalkAnimation : public TalkAnimation {
public:
    // Endless, named "talk", with the jpg frames of each folder as the set of the mode of its position.
    explicit CharacterModeTalkAnimation(const std::vector<std::string>& folderNames);
    // One pass over the frames of `folder`, which are the set of mode 0.
    CharacterModeTalkAnimation(const std::string& folder, Sounds sounds);

    static std::shared_ptr<CharacterModeTalkAnimation> animationWithFolder(const std::string& folder, Sounds sounds);

    int32_t currentMode() const { return m_currentMode; }
    // Later mouth frames come from the mode's set; a mode without a set shows none.
    void setCurrentMode(int32_t mode);
    const std::vector<std::vector<std::string>>& modeImages() const { return m_modeImages; }

    // The frame at `index` of the current mode's set.
    FramePath getImageAtIndex(int32_t index) const override;
    // Draws the current mode's closed mouth into `imageView` (when one is set).
    void resetAnimation() override;

private:
    std::vector<std::vector<std::string>> m_modeImages;
    int32_t m_currentMode = 0;
};

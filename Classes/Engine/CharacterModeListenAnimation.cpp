#include "Classes/Engine/CharacterModeListenAnimation.h"

CharacterModeListenAnimation::CharacterModeListenAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
}

CharacterModeListenAnimation::CharacterModeListenAnimation(const std::string& folder, const std::string& sound)
    : SoundAnimation(folder, sound)
{
}

std::shared_ptr<CharacterModeListenAnimation>
CharacterModeListenAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<CharacterModeListenAnimation>(folder, std::move(sounds));
}

std::shared_ptr<CharacterModeListenAnimation>
CharacterModeListenAnimation::animationWithFolder(const std::string& folder, const std::string& sound)
{
    return std::make_shared<CharacterModeListenAnimation>(folder, sound);
}

SoundAnimation::FramePath CharacterModeListenAnimation::nextFramePath()
{
    // The mode's frame, then an empty step that ends the pass.
    if (currentFrame() != 0)
        return std::nullopt;
    if (m_currentMode < 0 || m_currentMode >= static_cast<int32_t>(images().size()))
        return std::nullopt;
    return images()[m_currentMode];
}

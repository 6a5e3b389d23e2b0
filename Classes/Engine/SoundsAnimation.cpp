#include "Classes/Engine/SoundsAnimation.h"

#include "Platform/Foundation/Random.h"

SoundsAnimation::SoundsAnimation(const std::string& folder)
    : SoundAnimation(folder, Sounds{std::vector<std::string>{""}})
{
    setSoundFrameStart(-1);
}

SoundsAnimation::SoundsAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
}

std::shared_ptr<SoundsAnimation> SoundsAnimation::animationWithFolder(const std::string& folder, Sounds sounds)
{
    return std::make_shared<SoundsAnimation>(folder, std::move(sounds));
}

void SoundsAnimation::setSoundsForFrame(int32_t frame, const Sounds& soundNames, bool usePermutations)
{
    std::vector<std::string> paths = getSoundPathsFromNames(soundNames);
    if (paths.empty()) {
        m_soundsByFrame.erase(frame);
        return;
    }
    if (usePermutations)
        m_soundsByFrame.insert_or_assign(frame, PermutationGenerator<std::string>(std::move(paths)));
    else
        m_soundsByFrame.insert_or_assign(frame, std::move(paths));
}

void SoundsAnimation::playSoundForFrame(int32_t frame)
{
    auto found = m_soundsByFrame.find(frame);
    if (found == m_soundsByFrame.end())
        return;
    if (auto* generator = std::get_if<PermutationGenerator<std::string>>(&found->second)) {
        audioQueuePlayFile(generator->nextObject());
        return;
    }
    const auto& paths = std::get<std::vector<std::string>>(found->second);
    audioQueuePlayFile(paths[platform::random32() % paths.size()]);
}

SoundAnimation::FramePath SoundsAnimation::nextFramePath()
{
    FramePath path = SoundAnimation::nextFramePath();
    playSound();
    return path;
}

void SoundsAnimation::playSound() { playSoundForFrame(currentFrame()); }

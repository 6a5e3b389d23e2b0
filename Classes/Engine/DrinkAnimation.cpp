#include "Classes/Engine/DrinkAnimation.h"

#include "Platform/Foundation/Log.h"

DrinkAnimation::DrinkAnimation(const std::string& folder, Sounds sounds)
    : SoundAnimation(folder, std::move(sounds))
{
    findPourSound();
}

DrinkAnimation::DrinkAnimation(const std::string& folder, const std::string& sound)
    : SoundAnimation(folder, sound)
{
    findPourSound();
}

std::shared_ptr<DrinkAnimation> DrinkAnimation::animationWithFolder(const std::string& folder, const std::string& sound)
{
    return std::make_shared<DrinkAnimation>(folder, sound);
}

void DrinkAnimation::findPourSound()
{
    m_pourSound = getSoundPath("pour_milk").value_or("");
    if (m_pourSound.empty())
        platform::log("DrinkAnimation: no sound \"pour_milk\" in the bundle\n");
}

SoundAnimation::FramePath DrinkAnimation::nextFramePath()
{
    if (currentFrame() == kPourSoundFrame)
        audioQueuePlayFile(m_pourSound);
    return SoundAnimation::nextFramePath();
}

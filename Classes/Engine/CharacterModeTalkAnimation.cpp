#include "Classes/Engine/CharacterModeTalkAnimation.h"

#include "Platform/Foundation/Log.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"

CharacterModeTalkAnimation::CharacterModeTalkAnimation(const std::vector<std::string>& folderNames)
    : TalkAnimation("talk", std::nullopt, false, false)
{
    setRepeatCount(0);
    for (const std::string& folder : folderNames) {
        m_modeImages.push_back(getImagesFromFolder(folder, "jpg"));
        checkMouthFrames(folder, m_modeImages.back());
    }
    setCurrentMode(0);
}

CharacterModeTalkAnimation::CharacterModeTalkAnimation(const std::string& folder, Sounds sounds)
    : TalkAnimation(folder, std::move(sounds), false, true)
{
    m_modeImages.push_back(images());
}

std::shared_ptr<CharacterModeTalkAnimation> CharacterModeTalkAnimation::animationWithFolder(const std::string& folder,
    Sounds sounds)
{
    return std::make_shared<CharacterModeTalkAnimation>(folder, std::move(sounds));
}

void CharacterModeTalkAnimation::setCurrentMode(int32_t mode)
{
    m_currentMode = mode;
    if (mode >= 0 && mode < static_cast<int32_t>(m_modeImages.size())) {
        setImages(m_modeImages[static_cast<size_t>(mode)]);
        return;
    }
    platform::log("CharacterModeTalkAnimation: no mouth frames for mode %d\n", mode);
    setImages({});
}

SoundAnimation::FramePath CharacterModeTalkAnimation::getImageAtIndex(int32_t index) const
{
    if (m_currentMode < 0 || m_currentMode >= static_cast<int32_t>(m_modeImages.size()))
        return std::nullopt;
    return frameAtIndex(m_modeImages[static_cast<size_t>(m_currentMode)], index);
}

void CharacterModeTalkAnimation::resetAnimation()
{
    if (!imageView())
        return;
    if (FramePath closed = getImageAtIndex(0))
        imageView()->setImage(platform::Image::fromFile(*closed));
}

#pragma once

#include "Classes/Engine/SoundAnimation.h"

#include <map>

class AnimRecording;

// Replays a recorded performance: the recording's frame records (one per 0.1 s) in the view given to
// play(), and the overlay layers of each record in image views of their own stacked on it. The owner
// keeps the frames in step with the recording's audio through the clock's wait for the sound.
class RecordingAnimation : public SoundAnimation {
public:
    static constexpr const char* kFolderName = "Mimo_Recording";

    // `recording` must outlive the animation (the app's one is never freed).
    explicit RecordingAnimation(AnimRecording& recording);

    AnimRecording& animRecording() const { return *m_animRecording; }
    void setAnimRecording(AnimRecording& recording) { m_animRecording = &recording; }

    // The view for the overlay layer `key` ("1", "2", ...), made hidden on first use on top of the base view.
    platform::ImageView* getImageViewForLayerImage(const std::string& key);
    // Hides every overlay view and takes it off the screen; the next play makes them again.
    void hideAllLayerViews();
    // The overlay views by layer key, as they are now.
    const std::map<std::string, std::shared_ptr<platform::ImageView>>& layerViews() const { return m_layerViews; }

    void play(platform::ImageView* view) override;
    FramePath nextFramePath() override;
    void onAnimationFinished() override;

private:
    AnimRecording* m_animRecording;
    int32_t m_totalFramesPlayed = 0;
    std::map<std::string, std::shared_ptr<platform::ImageView>> m_layerViews;
    platform::ImageView* m_baseImgView = nullptr;
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One image event of a recorded performance: which image a layer showed from `time` on (recording
// clock, seconds). Layer 0 is the full-screen character frame; higher layers are overlays drawn at a
// position with an opacity. An event without a path (the null marker) means the layer shows nothing
// from then on.
class AnimRecordingImage {
public:
    struct Point {
        float x = 0;
        float y = 0;
    };

    AnimRecordingImage() = default;
    AnimRecordingImage(std::optional<std::string> path, double time);

    // A new event with that path and time, opacity 1.0.
    static AnimRecordingImage animationImage(std::optional<std::string> path, double timestamp);

    const std::optional<std::string>& imagePath() const { return m_imagePath; }
    void setImagePath(std::optional<std::string> path) { m_imagePath = std::move(path); }
    double time() const { return m_time; }
    void setTime(double time) { m_time = time; }
    int32_t layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int32_t index) { m_layerIndex = index; }
    Point imagePosition() const { return m_imagePosition; }
    void setImagePosition(Point position) { m_imagePosition = position; }
    float imageOpacity() const { return m_imageOpacity; }
    void setImageOpacity(float opacity) { m_imageOpacity = opacity; }

    bool isNullImage() const { return !m_imagePath.has_value(); }
    // The layer index as the key of its layer ("0", "1", ...).
    std::string layerIndexKey() const;
    // The frame this event falls on at `fps` frames per second.
    int64_t frameForFPS(double fps) const;

private:
    std::optional<std::string> m_imagePath;
    double m_time = 0;
    int32_t m_layerIndex = 0;
    Point m_imagePosition;
    float m_imageOpacity = 1.0f;
};

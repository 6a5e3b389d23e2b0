#pragma once

#include <memory>
#include <string>
#include <vector>

class AnimRecordingImage;

// One recorded frame (0.1 s of a performance): the base-layer frame image plus the overlay events that
// were current on the other layers at that moment, one per layer in layer order.
class AnimLayeredImage {
public:
    AnimLayeredImage() = default;
    explicit AnimLayeredImage(std::string baseImagePath);

    const std::string& baseImagePath() const { return m_baseImagePath; }
    void setBaseImagePath(std::string path) { m_baseImagePath = std::move(path); }

    const std::vector<std::shared_ptr<const AnimRecordingImage>>& layeredImages() const { return m_layeredImages; }
    void addLayeredImage(std::shared_ptr<const AnimRecordingImage> image);

    // True when at least one overlay actually shows an image (not only null markers).
    bool hasLayers() const;

private:
    std::string m_baseImagePath;
    std::vector<std::shared_ptr<const AnimRecordingImage>> m_layeredImages;
};

#pragma once

#include <memory>
#include <string>
#include <vector>

class AnimRecordingImage;

namespace platform {
class Image;
struct Color;
struct Point;
struct Size;
}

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

    // A new image of the base image's size: the base drawn to fill it and the overlay drawn at `position`
    // (points) with normal blending and the given opacity. None without a base image.
    static std::shared_ptr<platform::Image> mergeImage(const std::shared_ptr<platform::Image>& base,
        const std::shared_ptr<platform::Image>& overlay, const platform::Point& position, float alpha);
    // A new image of `size` (points, scale 1) filled with `color`.
    static std::shared_ptr<platform::Image> makeBlankImage(const platform::Color& color, const platform::Size& size);

private:
    std::string m_baseImagePath;
    std::vector<std::shared_ptr<const AnimRecordingImage>> m_layeredImages;
};

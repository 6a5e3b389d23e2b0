#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
}

// Amounts drawn from a strip of hand-drawn glyphs: the strip is cut into its fifteen glyphs once, and
// numbers are glyphs joined side by side, slightly overlapping. The same sizes in points on every screen:
// a double-resolution strip gives glyphs of scale 2. A missing glyph is no image, which measures 0 x 0.
// Main thread only.
class BubblePickerNumbers {
public:
    static constexpr size_t kGlyphCount = 15;
    // Where the glyphs that are no digit sit in imagesArray() (digit d sits at d).
    static constexpr size_t kDotGlyph = 10;
    static constexpr size_t kPlusGlyph = 12;
    static constexpr size_t kTimesGlyph = 14;
    // The largest number that has an image.
    static constexpr int32_t kLargestNumber = 1000000;

    BubblePickerNumbers();

    // The number's digits; none above kLargestNumber and below 0.
    std::shared_ptr<platform::Image> getImageForNumber(int32_t number);
    // The number then a multiplication sign; the same image object for the same number.
    std::shared_ptr<platform::Image> getImageForNumberWithX(int32_t number);
    // A plus sign then the number.
    std::shared_ptr<platform::Image> getImageForNumberWithPlusPrefix(int32_t number);
    // A plus sign, the number and three dots.
    std::shared_ptr<platform::Image> getImageForNumberWithPlusPrefixAndDotDotDot(int32_t number);
    // The number then a plus sign.
    std::shared_ptr<platform::Image> getImageForNumberWithPlus(int32_t number);
    std::shared_ptr<platform::Image> getImageForPlusSign() const;

    // `right` joined to the right of `left`, overlapping by 12 points on a tablet and 8 on a phone.
    std::shared_ptr<platform::Image> mergeImage(const std::shared_ptr<platform::Image>& left,
        const std::shared_ptr<platform::Image>& right) const;
    // Overlapping by 8 - `spacing` points, truncated; top-aligned on a canvas of the glyph height.
    std::shared_ptr<platform::Image> mergeImage(const std::shared_ptr<platform::Image>& left,
        const std::shared_ptr<platform::Image>& right, float spacing) const;

    const std::vector<std::shared_ptr<platform::Image>>& imagesArray() const { return m_imagesArray; }
    void setImagesArray(std::vector<std::shared_ptr<platform::Image>> images) { m_imagesArray = std::move(images); }
    const std::map<std::string, std::shared_ptr<platform::Image>>& imagesCache() const { return m_imagesCache; }
    void setImagesCache(std::map<std::string, std::shared_ptr<platform::Image>> cache)
    {
        m_imagesCache = std::move(cache);
    }
    bool isRetina() const { return m_isRetina; }

private:
    std::shared_ptr<platform::Image> glyph(size_t index) const;

    std::vector<std::shared_ptr<platform::Image>> m_imagesArray;
    std::map<std::string, std::shared_ptr<platform::Image>> m_imagesCache;
    bool m_isRetina = false;
};

/*
 * The constructor cuts the strip into a digit-indexed array, and every amount image is then a
 * chain of mergeImage calls over those glyphs. getImageForNumber lays out the digits, and the
 * other getters add plus, dot or times glyphs on either side. Only the times variant caches its
 * result, keyed by the number's decimal text.
 */
#include "Classes/Store/BubblePickerNumbers.h"

#include "Classes/Engine/QzUtils.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageContext.h"
#include "Platform/UI/Screen.h"

#include <cmath>

using platform::Image;

namespace {

bool tabletScreen() { return platform::Screen::main().isTablet(); }

double glyphHeight() { return tabletScreen() ? 56 : 28; }

} // namespace

BubblePickerNumbers::BubblePickerNumbers()
{
    bool tablet = tabletScreen();
    const char* name = tablet ? "percents-forRaisingIpad.png" : "percents-forRaising.png";
    std::shared_ptr<Image> strip = Image::named(name);
    if (!strip)
        platform::log("BubblePickerNumbers: the glyph strip \"%s\" is missing; amounts show no digits", name);
    // A missing strip counts as single resolution.
    m_isRetina = strip && QzUtils::isRetinaImage(*strip);
    double factor = m_isRetina ? 2 : 1;
    m_imagesArray.reserve(20);
    for (size_t number = 1; number <= kGlyphCount; ++number) {
        // Glyph 12 is wider than the others.
        double width = number == 12 ? (tablet ? 42 : 21) : (tablet ? 36 : 18);
        // The rect is in strip pixels, with glyphs 50 points apart (100 on a tablet), so glyph 3
        // of a double-resolution phone strip is cropped at y 200, 36 by 56 pixels.
        double y = double(number - 1) * (tablet ? 100 : 50);
        platform::Rect rect(0, y * factor, width * factor, glyphHeight() * factor);
        std::shared_ptr<Image> glyph = strip ? strip->cropped(rect) : nullptr;
        // Glyph 10 is the digit 0: at the front, every digit's index is its value.
        if (number == 10)
            m_imagesArray.insert(m_imagesArray.begin(), glyph);
        else
            m_imagesArray.push_back(glyph);
    }
}

std::shared_ptr<Image> BubblePickerNumbers::glyph(size_t index) const
{
    return index < m_imagesArray.size() ? m_imagesArray[index] : nullptr;
}

std::shared_ptr<Image> BubblePickerNumbers::mergeImage(const std::shared_ptr<Image>& left,
    const std::shared_ptr<Image>& right) const
{
    return mergeImage(left, right, tabletScreen() ? -4.0f : 0.0f);
}

std::shared_ptr<Image> BubblePickerNumbers::mergeImage(const std::shared_ptr<Image>& left,
    const std::shared_ptr<Image>& right, float spacing) const
{
    // On a phone the default spacing 0 gives an overlap of 8, so two 18-point glyphs make a
    // 28-point canvas with the right one drawn at x 10.
    double overlap = std::trunc(8.0 - double(spacing));
    platform::Size l = Image::sizeOf(left), r = Image::sizeOf(right);
    double scale = 1;
    // On a double-resolution strip the canvas takes the left image's scale, else the right's, else
    // 2.
    if (m_isRetina)
        scale = left ? left->scale() : right ? right->scale() : 2;
    platform::ImageContext canvas(platform::Size{l.width + r.width - overlap, glyphHeight()}, scale);
    canvas.drawImage(left, platform::Point{0, 0});
    canvas.drawImage(right, platform::Point{l.width - overlap, 0});
    return canvas.image();
}

std::shared_ptr<Image> BubblePickerNumbers::getImageForNumber(int32_t number)
{
    if (number > kLargestNumber || number < 0)
        return nullptr;
    if (number == 0)
        return glyph(0);
    std::shared_ptr<Image> image;
    bool started = false;
    // Leading zeros are skipped until the first non-zero digit, and zeros after it are drawn; for
    // 305, four places are skipped, then 3, 0 and 5 are merged.
    for (int32_t divisor = 1000000; divisor >= 1; divisor /= 10) {
        int32_t digit = number / divisor;
        number -= digit * divisor;
        if (digit == 0 && !started)
            continue;
        image = started ? mergeImage(image, glyph(size_t(digit))) : glyph(size_t(digit));
        started = true;
    }
    return image;
}

std::shared_ptr<Image> BubblePickerNumbers::getImageForNumberWithX(int32_t number)
{
    std::string key = std::to_string(number);
    auto cached = m_imagesCache.find(key);
    // The cache is never trimmed here; it grows by one entry per distinct number asked.
    if (cached != m_imagesCache.end())
        return cached->second;
    std::shared_ptr<Image> image = mergeImage(getImageForNumber(number), glyph(kTimesGlyph), 4.0f);
    m_imagesCache[key] = image;
    return image;
}

std::shared_ptr<Image> BubblePickerNumbers::getImageForNumberWithPlusPrefix(int32_t number)
{
    return mergeImage(glyph(kPlusGlyph), getImageForNumber(number));
}

std::shared_ptr<Image> BubblePickerNumbers::getImageForNumberWithPlusPrefixAndDotDotDot(int32_t number)
{
    std::shared_ptr<Image> image = getImageForNumberWithPlusPrefix(number);
    for (int i = 0; i < 3; ++i)
        image = mergeImage(image, glyph(kDotGlyph));
    return image;
}

std::shared_ptr<Image> BubblePickerNumbers::getImageForNumberWithPlus(int32_t number)
{
    return mergeImage(getImageForNumber(number), glyph(kPlusGlyph));
}

std::shared_ptr<Image> BubblePickerNumbers::getImageForPlusSign() const { return glyph(kPlusGlyph); }

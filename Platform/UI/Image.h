#pragma once

#include "Platform/UI/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// How a resize or a scaled draw samples its source.
enum class InterpolationQuality { None, Low, Medium, High };

// An immutable decoded picture: RGBA pixels (straight alpha, 8 bits each, rows top to bottom) and the
// scale they were made for, so that its size in points is pixels / scale. "No image" is a null
// pointer: it draws nothing and measures 0 x 0 (see sizeOf). Safe to make and use on any thread.
class Image {
public:
    Image(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba, double scale = 1.0);

    // Decodes a PNG or JPEG file. On a scale-2 screen a "name@2x.ext" beside the file is preferred;
    // a file whose name carries "@2x" gets scale 2. Null when missing or undecodable.
    static std::shared_ptr<Image> fromFile(const std::string& path);
    // The same, decoding a JPEG into the pixel memory of `spare` when nothing else holds it: pictures shown one
    // after another (animation frames) reuse one another's memory rather than new pages each time.
    static std::shared_ptr<Image> fromFile(const std::string& path, std::shared_ptr<Image> spare);
    // Decodes PNG or JPEG bytes. Null when undecodable, or larger than kMaxPixelSide either way (the
    // header is read first, so a huge claimed size costs nothing).
    static std::shared_ptr<Image> fromData(const std::vector<uint8_t>& bytes, double scale = 1.0);
    // Four times the largest picture the app shows (a 1024-pixel tall screen).
    static constexpr int kMaxPixelSide = 4096;
    // As fromData, for a use with a pixel budget of its own: a picture wider than `maxWidth` or taller than
    // `maxHeight` is refused before it is decoded, with a log line naming the budget.
    static std::shared_ptr<Image> fromDataWithin(const std::vector<uint8_t>& bytes, int maxWidth, int maxHeight,
        double scale = 1.0);
    // A bundle image by file name (extension optional: ".png" is tried), cached for the process.
    static std::shared_ptr<Image> named(const std::string& name);
    // Drops the cache of named images.
    static void clearNamedCache();

    static Size sizeOf(const std::shared_ptr<Image>& image) { return image ? image->size() : Size{}; }

    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    double scale() const { return m_scale; }
    Size size() const { return {m_width / m_scale, m_height / m_scale}; }
    const std::vector<uint8_t>& pixels() const { return m_pixels; }
    // The RGBA bytes of one pixel (0 outside the image).
    uint32_t pixelAt(int x, int y) const;

    // The pixels inside `pixelRect` (cut to the image); null when nothing is left.
    std::shared_ptr<Image> cropped(const Rect& pixelRect) const;
    // Exactly `width` x `height` pixels; None samples the nearest pixel, Low and Medium interpolate,
    // High averages every covered source pixel when shrinking.
    std::shared_ptr<Image> resized(int width, int height, InterpolationQuality quality, double scale = 1.0) const;

    // Whether every pixel is fully opaque (worked out once, on first use).
    bool isOpaque() const;
    // The pixels premultiplied by their alpha, as compositing wants them: the pixels themselves when the
    // image is opaque, else a copy made once on first use.
    const uint8_t* premultipliedPixels() const;
    // Where `other` differs from this image, in pixels, to the nearest whole tile of 32 x 32 (each image
    // keeps a digest of its tiles, made once); empty when they are the same, the whole image when their
    // sizes differ.
    Rect differingRect(const Image& other) const;

    // JPEG bytes at a quality of 0..1 (alpha is dropped); empty on failure.
    std::vector<uint8_t> jpegData(double quality) const;
    // Writes a PNG file (through a temporary file, then a rename) as a new file or over a regular one;
    // false on failure or when something else is at the path, with `reason`, when given, saying why in words.
    bool writePng(const std::string& path, std::string* reason = nullptr) const;

private:
    // What compositing learns about the pixels, worked out lazily and shared by the threads that draw
    // the image; a copy of an image starts without it.
    struct Derived;
    struct DerivedHolder {
        DerivedHolder();
        DerivedHolder(const DerivedHolder&);
        DerivedHolder& operator=(const DerivedHolder&);
        ~DerivedHolder();
        std::unique_ptr<Derived> derived;
    };
    const std::vector<uint64_t>& tileDigests() const;

    int m_width;
    int m_height;
    double m_scale;
    std::vector<uint8_t> m_pixels;
    DerivedHolder m_derived;
};

} // namespace platform

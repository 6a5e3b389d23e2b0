#pragma once
// Pixels of bundle frames and images for comparing drawn art: decoding, cutting out, laying an image
// over a frame the way the scenes do, and the mean difference of two pictures over a rectangle.
#include "Platform/Foundation/Files.h"
#include "Platform/UI/Image.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

struct PixelRect {
    int x, y, w, h;
};

// RGBA, straight alpha.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width == 0 || height == 0; }
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

inline Pixels decodePixels(const std::filesystem::path& path)
{
    std::shared_ptr<platform::Image> image = platform::Image::fromFile(path.string());
    Pixels p;
    if (image) {
        p.width = image->pixelWidth();
        p.height = image->pixelHeight();
        p.rgba = image->pixels();
    }
    return p;
}

namespace bundlepixels {
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
[[noreturn]] inline void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
inline void jpegQuiet(j_common_ptr) { }
} // namespace bundlepixels

// The top `rows` rows of a JPEG frame (all of them if it has fewer), as decodePixels gives them: the decoder
// stops there, so that a test looking at the top of many frames decodes only what it looks at. Empty if the
// file is no readable JPEG.
inline Pixels decodeTopRows(const std::filesystem::path& path, int rows)
{
    std::vector<uint8_t> bytes = platform::Files::read(path.string()).value_or(std::vector<uint8_t>());
    Pixels p;
    jpeg_decompress_struct info;
    bundlepixels::JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = bundlepixels::jpegFailed;
    error.manager.output_message = bundlepixels::jpegQuiet;
    jpeg_create_decompress(&info);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return Pixels();
    }
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    p.width = int(info.output_width);
    p.height = std::min(std::max(rows, 0), int(info.output_height));
    p.rgba.resize(size_t(p.width) * size_t(p.height) * 4);
    while (int(info.output_scanline) < p.height) {
        JSAMPROW row = p.rgba.data() + size_t(info.output_scanline) * size_t(p.width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return p;
}

// Lays `over` on `base` with its top left corner at (x, y), as an image view on top of the frame does.
inline void layOver(Pixels& base, const Pixels& over, int x, int y)
{
    for (int j = 0; j < over.height; ++j)
        for (int i = 0; i < over.width; ++i) {
            int bx = x + i, by = y + j;
            if (bx < 0 || by < 0 || bx >= base.width || by >= base.height)
                continue;
            const uint8_t* s = over.at(i, j);
            uint8_t* d = base.at(bx, by);
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(std::lround((s[c] * s[3] + d[c] * (255 - s[3])) / 255.0));
        }
}

// Mean absolute difference of the colour channels over `r` (0..255).
inline double meanDifference(const Pixels& a, const Pixels& b, PixelRect r)
{
    double sum = 0;
    long n = 0;
    for (int y = std::max(0, r.y); y < std::min({r.y + r.h, a.height, b.height}); ++y)
        for (int x = std::max(0, r.x); x < std::min({r.x + r.w, a.width, b.width}); ++x) {
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
            ++n;
        }
    return n ? sum / (3.0 * double(n)) : 0;
}

// Mean absolute difference over the pixels where `mask`, laid at `r`'s corner, is opaque.
inline double meanDifferenceUnder(const Pixels& a, const Pixels& b, const Pixels& mask, PixelRect r)
{
    double sum = 0;
    long n = 0;
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i) {
            int x = r.x + i, y = r.y + j;
            if (mask.at(i, j)[3] < 250 || x < 0 || y < 0 || x >= a.width || y >= a.height || x >= b.width
                || y >= b.height)
                continue;
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.at(x, y)[c]) - int(b.at(x, y)[c]));
            ++n;
        }
    return n ? sum / (3.0 * double(n)) : 0;
}

inline double meanDifference(const Pixels& a, const Pixels& b)
{
    return meanDifference(a, b, {0, 0, a.width, a.height});
}

// A colour as 0..255 components.
struct Colour {
    double r = 0, g = 0, b = 0;
};

// The mean colour of the pixels of `p` inside `r` whose alpha reaches `minAlpha` (every pixel by default).
inline Colour meanColour(const Pixels& p, PixelRect r, int minAlpha = 0)
{
    double sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = std::max(0, r.y); y < std::min(r.y + r.h, p.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(r.x + r.w, p.width); ++x) {
            const uint8_t* c = p.at(x, y);
            if (c[3] < minAlpha)
                continue;
            for (int i = 0; i < 3; ++i)
                sum[i] += c[i];
            ++n;
        }
    return n ? Colour{sum[0] / double(n), sum[1] / double(n), sum[2] / double(n)} : Colour{};
}

// How two colours read against each other, as the text survey measures a text against what lies behind it:
// the ratio of their relative luminances (each plus 0.05), from 1 (the same) to 21 (black on white).
inline double contrastRatio(Colour a, Colour b)
{
    auto luminance = [](Colour c) {
        auto linear = [](double v) {
            v /= 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The largest difference of one colour component between any pixel of `p` inside `r` and `reference`: how far
// a face that should be plain strays from its colour.
inline int largestDeviation(const Pixels& p, PixelRect r, Colour reference)
{
    int largest = 0;
    for (int y = std::max(0, r.y); y < std::min(r.y + r.h, p.height); ++y)
        for (int x = std::max(0, r.x); x < std::min(r.x + r.w, p.width); ++x) {
            const uint8_t* c = p.at(x, y);
            const double ref[3] = {reference.r, reference.g, reference.b};
            for (int i = 0; i < 3; ++i)
                largest = std::max(largest, int(std::lround(std::abs(c[i] - ref[i]))));
        }
    return largest;
}

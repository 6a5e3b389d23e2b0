#include "Classes/Engine/AnimLayeredImage.h"

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::shared_ptr<platform::Image> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, double scale = 1.0)
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i)
        rgba.insert(rgba.end(), {r, g, b, 255});
    return std::make_shared<platform::Image>(w, h, rgba, scale);
}

uint8_t red(uint32_t rgba) { return rgba >> 24; }
uint8_t green(uint32_t rgba) { return (rgba >> 16) & 0xff; }

TEST(AnimLayeredImageTest, MergeDrawsTheOverlayAtItsPointWithItsOpacity)
{
    auto merged = AnimLayeredImage::mergeImage(solid(8, 6, 255, 0, 0), solid(2, 2, 0, 255, 0), {4, 2}, 1.0f);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->pixelWidth(), 8);
    EXPECT_EQ(merged->pixelHeight(), 6);
    EXPECT_EQ(red(merged->pixelAt(0, 0)), 255);
    EXPECT_EQ(green(merged->pixelAt(4, 2)), 255);
    EXPECT_EQ(red(merged->pixelAt(4, 2)), 0);
    EXPECT_EQ(red(merged->pixelAt(6, 2)), 255); // right of the overlay

    auto half = AnimLayeredImage::mergeImage(solid(8, 6, 255, 0, 0), solid(2, 2, 0, 255, 0), {0, 0}, 0.5f);
    EXPECT_NEAR(green(half->pixelAt(0, 0)), 128, 2);
    EXPECT_NEAR(red(half->pixelAt(0, 0)), 128, 2);
}

TEST(AnimLayeredImageTest, MergeOnAScaleTwoBaseUsesPoints)
{
    auto merged = AnimLayeredImage::mergeImage(solid(8, 8, 255, 0, 0, 2.0), solid(2, 2, 0, 255, 0, 2.0), {2, 2}, 1.0f);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->scale(), 2.0);
    EXPECT_EQ(green(merged->pixelAt(4, 4)), 255);
    EXPECT_EQ(green(merged->pixelAt(3, 3)), 0);
}

TEST(AnimLayeredImageTest, MissingImagesAndBlankImages)
{
    EXPECT_FALSE(AnimLayeredImage::mergeImage(nullptr, solid(2, 2, 0, 255, 0), {0, 0}, 1.0f));
    auto baseOnly = AnimLayeredImage::mergeImage(solid(3, 3, 255, 0, 0), nullptr, {0, 0}, 1.0f);
    ASSERT_TRUE(baseOnly);
    EXPECT_EQ(red(baseOnly->pixelAt(1, 1)), 255);

    auto blank = AnimLayeredImage::makeBlankImage(platform::Color::white(), {5, 4});
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->pixelWidth(), 5);
    EXPECT_EQ(blank->pixelAt(2, 2), 0xffffffffu);
    EXPECT_FALSE(AnimLayeredImage::makeBlankImage(platform::Color::white(), {0, 4}));
}

} // namespace

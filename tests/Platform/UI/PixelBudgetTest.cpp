// A use with a pixel budget of its own refuses a larger picture before decoding it, in either format.
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using platform::Image;

namespace {

namespace fs = std::filesystem;

// Encodes a uniform picture of that size as PNG bytes by writing it to a temporary file named
// after the process id, reading it back and removing it.
std::vector<uint8_t> png(int width, int height)
{
    fs::path path = fs::temp_directory_path() / ("pixel-budget-" + std::to_string(::getpid()) + ".png");
    EXPECT_TRUE(
        Image(width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 120)).writePng(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    return bytes;
}

// The whole log so far, or an empty string when the file cannot be opened.
std::string logText()
{
    std::ifstream in(platform::Paths::logs() + "/tavrin.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PixelBudgetTest, APictureWiderOrTallerThanTheBudgetIsRefused)
{
    struct Case {
        int width, height;
        bool decodes;
    };
    // The budget is 300x200: a picture of exactly that size decodes, and one a single pixel wider
    // or taller is refused.
    for (Case c : {Case{300, 200, true}, Case{10, 10, true}, Case{301, 200, false}, Case{300, 201, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint8_t> jpeg
            = Image(c.width, c.height, std::vector<uint8_t>(size_t(c.width) * c.height * 4, 90)).jpegData(0.8);
        // Only log text written after this length is searched below, so earlier runs' lines cannot
        // match.
        size_t logged = logText().size();
        std::shared_ptr<Image> fromJpeg = Image::fromDataWithin(jpeg, 300, 200);
        // The PNG also carries a scale of 2.0, which a decoded picture keeps.
        std::shared_ptr<Image> fromPng = Image::fromDataWithin(png(c.width, c.height), 300, 200, 2.0);
        EXPECT_EQ(fromJpeg != nullptr, c.decodes);
        EXPECT_EQ(fromPng != nullptr, c.decodes);
        if (c.decodes) {
            EXPECT_EQ(fromJpeg->pixelWidth(), c.width);
            EXPECT_EQ(fromPng->scale(), 2.0);
        } else {
            // A refusal is logged with the claimed size and the budget, e.g. "301x200 picture (at
            // most 300x200 pixels here)".
            EXPECT_NE(logText().substr(logged).find(std::to_string(c.width) + "x" + std::to_string(c.height)
                          + " picture (at most 300x200 pixels here)"),
                std::string::npos);
        }
    }
    // Three bytes in no picture format are refused too.
    EXPECT_FALSE(Image::fromDataWithin({'n', 'o', 't'}, 300, 200));
}

} // namespace

// Pictures from outside: their size is read from the header before anything is decoded; a PNG is written
// only as a new file or over a regular one.
#include "Platform/UI/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using platform::Image;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ImageFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("image-files-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A real PNG of that size.
    std::vector<uint8_t> png(int width, int height)
    {
        Image image(width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 200));
        fs::path path = dir / "image.png";
        EXPECT_TRUE(image.writePng(path.string()));
        return readBytes(path);
    }

    fs::path dir;
};

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A 2 x 2 BMP, written by SDL.
std::vector<uint8_t> bmp()
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return {};
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 90, 255));
    std::vector<uint8_t> buffer(4096);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    int written = SDL_SaveBMP_RW(surface, rw, 0) == 0 ? int(SDL_RWtell(rw)) : 0;
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    buffer.resize(size_t(written));
    return buffer;
}

// Small pictures in formats SDL_image reads besides PNG and JPEG.
std::vector<std::pair<std::string, std::vector<uint8_t>>> otherFormats()
{
    return {
        {"BMP", bmp()},
        {"GIF",
            {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1,
                0, 0, 2, 2, 0x44, 1, 0, 0x3b}},
        {"PNM", bytesOf(std::string("P6\n2 2\n255\n") + std::string(12, '\x7f'))},
        {"XPM", bytesOf("/* XPM */\nstatic char *p[] = {\"2 2 1 1\", \"a c #FF0000\", \"aa\", \"aa\"};\n")},
        {"QOI", {'q', 'o', 'i', 'f', 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0xfe, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"SVG",
            bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'><rect width='2' height='2' "
                    "fill='red'/></svg>")},
    };
}

// Pictures up to the limit decode; one a single pixel wider or taller is refused, in both formats.
TEST_F(ImageFilesTest, PicturesLargerThanTheLimitAreRefused)
{
    const int limit = 4096;
    struct Case {
        int width, height;
        bool decodes;
    };
    for (Case c : {Case{limit, 2, true}, Case{2, limit, true}, Case{limit + 1, 2, false}, Case{2, limit + 1, false},
             Case{5000, 4, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height) * 4, 90);
        std::vector<uint8_t> jpeg = Image(c.width, c.height, pixels).jpegData(0.8);
        ASSERT_FALSE(jpeg.empty());
        EXPECT_EQ(Image::fromData(jpeg) != nullptr, c.decodes) << "JPEG";
        EXPECT_EQ(Image::fromData(png(c.width, c.height)) != nullptr, c.decodes) << "PNG";
    }
}

// A JPEG decodes to opaque pixels of its colours; one cut short still gives a whole picture of its size, the
// missing part filled in, as any viewer shows it.
TEST_F(ImageFilesTest, JpegsDecodeWholeEvenWhenCutShort)
{
    const int width = 48, height = 32;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = y < height / 2 ? 220 : 20;
            p[1] = x < width / 2 ? 40 : 200;
            p[2] = 90;
            p[3] = 255;
        }
    std::vector<uint8_t> jpeg = Image(width, height, rgba).jpegData(0.95);
    // Cut halfway through the picture's data, after its headers (the start of scan: FF DA).
    const uint8_t scan[] = {0xff, 0xda};
    size_t dataStart = size_t(std::search(jpeg.begin(), jpeg.end(), std::begin(scan), std::end(scan)) - jpeg.begin());
    ASSERT_LT(dataStart, jpeg.size());
    for (size_t length : {jpeg.size(), (dataStart + jpeg.size()) / 2}) {
        SCOPED_TRACE(length);
        auto image = Image::fromData(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(length)));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), width);
        EXPECT_EQ(image->pixelHeight(), height);
        const std::vector<uint8_t>& pixels = image->pixels();
        size_t translucent = 0;
        for (size_t i = 3; i < pixels.size(); i += 4)
            translucent += pixels[i] != 255;
        EXPECT_EQ(translucent, 0u);
        // The top left corner survives in either file: it comes first.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixels[size_t(c)], rgba[size_t(c)], 12) << "channel " << c;
    }
}

// A frame decoded into the memory of the one shown before it: the memory is reused only when nothing else holds
// that earlier picture, and the new picture is the file's either way.
TEST_F(ImageFilesTest, AFrameReusesTheMemoryOfASpareNothingElseHolds)
{
    const int width = 40, height = 30;
    auto frame = [&](uint8_t shade) {
        fs::path path = dir / ("frame-" + std::to_string(shade) + ".jpg");
        std::vector<uint8_t> jpeg
            = Image(width, height, std::vector<uint8_t>(size_t(width) * height * 4, shade)).jpegData(0.95);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), long(jpeg.size()));
        return path.string();
    };
    const std::string dark = frame(30), light = frame(220);
    auto expectLight = [&](const std::shared_ptr<Image>& image) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), width);
        EXPECT_EQ(image->pixelHeight(), height);
        EXPECT_NEAR(image->pixels()[0], 220, 8);
        EXPECT_NEAR(image->pixels()[image->pixels().size() - 4], 220, 8);
    };

    std::shared_ptr<Image> spare = Image::fromFile(dark);
    ASSERT_TRUE(spare);
    const uint8_t* memory = spare->pixels().data();
    std::shared_ptr<Image> next = Image::fromFile(light, std::move(spare));
    expectLight(next);
    EXPECT_EQ(next->pixels().data(), memory);

    // Still shown somewhere: left whole, and the next frame gets memory of its own.
    std::shared_ptr<Image> shown = Image::fromFile(dark);
    std::shared_ptr<Image> alsoHeld = shown;
    std::shared_ptr<Image> other = Image::fromFile(light, shown);
    expectLight(other);
    EXPECT_NE(other->pixels().data(), alsoHeld->pixels().data());
    ASSERT_EQ(alsoHeld->pixels().size(), size_t(width) * height * 4);
    EXPECT_NEAR(alsoHeld->pixels()[0], 30, 8);
}

// Pictures are PNG or JPEG: one in any other format is refused, from its bytes and from a file, even one named
// .png, though SDL_image would decode it.
TEST_F(ImageFilesTest, PicturesInOtherFormatsAreRefused)
{
    for (const auto& [format, bytes] : otherFormats()) {
        SCOPED_TRACE(format);
        SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
        ASSERT_TRUE(decoded) << "SDL_image cannot read the sample: " << IMG_GetError();
        SDL_FreeSurface(decoded);

        EXPECT_EQ(Image::fromData(bytes), nullptr);
        fs::path path = dir / "picture.png";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_EQ(Image::fromFile(path.string()), nullptr);
    }
}

// A path that names a pipe is no picture: it is refused unread, since reading one may block or never end. (Read,
// this one would give a good PNG.)
TEST_F(ImageFilesTest, APipeIsRefusedUnread)
{
    std::vector<uint8_t> bytes = png(4, 4);
    fs::path fifo = dir / "picture.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        int fd = ::open(fifo.c_str(), O_WRONLY); // until a reader comes
        if (fd >= 0) {
            ssize_t written = ::write(fd, bytes.data(), bytes.size());
            (void)written;
            ::close(fd);
        }
    });
    EXPECT_EQ(Image::fromFile(fifo.string()), nullptr);
    // The test's own reader lets the writer finish.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    ::close(reader);
}

// A small file whose header claims a huge picture costs nothing: it is refused from the header.
TEST_F(ImageFilesTest, AHugeSizeClaimedByASmallFileIsRefused)
{
    std::vector<uint8_t> jpeg = Image(16, 16, std::vector<uint8_t>(16 * 16 * 4, 120)).jpegData(0.8);
    // The frame header: FF C0, its length, the precision, then the height and the width.
    const uint8_t marker[] = {0xff, 0xc0};
    auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(sof, jpeg.end());
    for (int i : {5, 7}) {
        *(sof + i) = 30000 >> 8;
        *(sof + i + 1) = 30000 & 0xff;
    }
    EXPECT_EQ(Image::fromData(jpeg), nullptr);

    std::vector<uint8_t> bytes = png(16, 16);
    // The first chunk's width and height; its checksum no longer matches, which the header read ignores.
    for (int at : {16, 20}) {
        bytes[size_t(at)] = 0;
        bytes[size_t(at) + 1] = 0;
        bytes[size_t(at) + 2] = 30000 >> 8;
        bytes[size_t(at) + 3] = 30000 & 0xff;
    }
    EXPECT_EQ(Image::fromData(bytes), nullptr);
}

// A PNG goes to a new file or replaces a regular one; a FIFO, a folder or a link at the path stays as it was.
TEST_F(ImageFilesTest, APngReplacesOnlyARegularFile)
{
    Image image(4, 4, std::vector<uint8_t>(4 * 4 * 4, 77));
    fs::path fresh = dir / "fresh.png";
    EXPECT_TRUE(image.writePng(fresh.string()));
    EXPECT_TRUE(Image::fromFile(fresh.string()));
    fs::path regular = dir / "regular.png";
    std::ofstream(regular) << "old";
    EXPECT_TRUE(image.writePng(regular.string()));
    EXPECT_TRUE(Image::fromFile(regular.string()));

    fs::path fifo = dir / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(image.writePng(fifo.string()));
    EXPECT_TRUE(fs::is_fifo(fifo));
    fs::path folder = dir / "folder.png";
    fs::create_directories(folder);
    EXPECT_FALSE(image.writePng(folder.string()));
    EXPECT_TRUE(fs::is_directory(folder));
    fs::path link = dir / "link.png";
    fs::create_symlink(fifo, link);
    EXPECT_FALSE(image.writePng(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    // Nothing is left behind beside them.
    size_t entries = size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    EXPECT_EQ(entries, 5u);
}

// The picture is saved whole like any file: no name beside the target that another could have placed a link
// at is written through.
TEST_F(ImageFilesTest, APngIsNeverWrittenThroughALinkBesideIt)
{
    Image image(4, 4, std::vector<uint8_t>(4 * 4 * 4, 77));
    fs::path victim = dir / "users-own.txt";
    std::ofstream(victim) << "the user's own";
    fs::path shot = dir / "shot.png";
    for (const std::string& beside : {shot.string() + ".tmp" + std::to_string(::getpid()), shot.string() + ".tmp"})
        fs::create_symlink(victim, beside);
    EXPECT_TRUE(image.writePng(shot.string()));
    EXPECT_TRUE(Image::fromFile(shot.string()));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own");
}

} // namespace

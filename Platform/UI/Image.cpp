#include "Platform/UI/Image.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/Screen.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void initDecoders()
{
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

std::shared_ptr<Image> fromSurface(SDL_Surface* loaded, double scale)
{
    if (!loaded)
        return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba)
        return nullptr;
    std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        std::copy(row, row + rgba->w * 4, pixels.begin() + static_cast<size_t>(y) * rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    auto image = std::make_shared<Image>(rgba->w, rgba->h, std::move(pixels), scale);
    SDL_FreeSurface(rgba);
    return image;
}

bool isJpeg(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

// A JPEG decoded straight into the image's pixels: every frame of an animation is one, and going through
// SDL's surfaces costs two more picture-sized allocations and copies a frame. Null when the picture is not
// a JPEG or this decoder cannot read it (a CMYK one, say); the general path then has its try.
std::shared_ptr<Image> fromJpeg(const std::vector<uint8_t>& bytes, int width, int height, double scale,
    std::vector<uint8_t> pixels = {})
{
    if (!isJpeg(bytes))
        return nullptr;
    tjhandle handle = tjInitDecompress();
    if (!handle)
        return nullptr;
    // Every byte is written by the decoder: memory lent by an earlier picture is used as it is.
    pixels.resize(static_cast<size_t>(width) * height * 4);
    int result = tjDecompress2(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), width, 0,
        height, TJPF_RGBA, 0);
    // A warning (a damaged or cut-short file) still leaves a whole picture, as the general path would show it.
    bool usable = result == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
    tjDestroy(handle);
    if (!usable)
        return nullptr;
    return std::make_shared<Image>(width, height, std::move(pixels), scale);
}

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The picture's size as its header gives it, before anything is decoded; false for anything but a PNG or
// JPEG with a readable header.
bool headerSize(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 24 && std::equal(kPng, kPng + 8, bytes.begin())) {
        // The first chunk is always the header: its length (13), "IHDR", the width, the height.
        if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
            return false;
        uint32_t w = bigEndian32(bytes.data() + 16), h = bigEndian32(bytes.data() + 20);
        if (w > INT32_MAX || h > INT32_MAX)
            return false;
        width = int(w);
        height = int(h);
        return true;
    }
    if (isJpeg(bytes)) {
        tjhandle handle = tjInitDecompress();
        if (!handle)
            return false;
        int subsampling = 0, colorspace = 0;
        bool ok = tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                      &subsampling, &colorspace)
            == 0;
        tjDestroy(handle);
        return ok;
    }
    return false;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out)
{
    // A page may name its own folder, or a device or pipe, as a picture: reading one throws or never ends.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // Read whole: animation frames are read at every frame shown.
    const std::streamoff size = in.tellg();
    if (size < 0 || !in.seekg(0))
        return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

std::string retinaVariant(const std::string& path)
{
    std::filesystem::path p(path);
    std::string stem = p.stem().string();
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0)
        return {};
    return (p.parent_path() / (stem + "@2x" + p.extension().string())).string();
}

bool hasRetinaSuffix(const std::string& path)
{
    std::string stem = std::filesystem::path(path).stem().string();
    return stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0;
}

std::mutex g_namedMutex;
std::map<std::string, std::shared_ptr<Image>> g_named;

} // namespace

Image::Image(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba, double scale)
    : m_width(std::max(pixelWidth, 0))
    , m_height(std::max(pixelHeight, 0))
    , m_scale(scale > 0 ? scale : 1.0)
    , m_pixels(std::move(rgba))
{
    m_pixels.resize(static_cast<size_t>(m_width) * m_height * 4, 0);
}

std::shared_ptr<Image> Image::fromFile(const std::string& path) { return fromFile(path, nullptr); }

std::shared_ptr<Image> Image::fromFile(const std::string& path, std::shared_ptr<Image> spare)
{
    std::string chosen = path;
    double scale = hasRetinaSuffix(path) ? 2.0 : 1.0;
    if (Screen::main().scale() >= 2) {
        std::string retina = retinaVariant(path);
        std::error_code ec;
        if (!retina.empty() && std::filesystem::is_regular_file(retina, ec)) {
            chosen = retina;
            scale = 2.0;
        }
    }
    std::vector<uint8_t> bytes;
    if (!readFile(chosen, bytes))
        return nullptr;
    std::shared_ptr<Image> image;
    int width = 0, height = 0;
    if (spare && spare.use_count() == 1 && headerSize(bytes, width, height) && width <= kMaxPixelSide
        && height <= kMaxPixelSide)
        image = fromJpeg(bytes, width, height, scale, std::move(spare->m_pixels));
    if (!image)
        image = fromData(bytes, scale);
    if (!image)
        log("Image: cannot decode %s", chosen.c_str());
    return image;
}

std::shared_ptr<Image> Image::fromData(const std::vector<uint8_t>& bytes, double scale)
{
    if (bytes.empty())
        return nullptr;
    int width = 0, height = 0;
    if (!headerSize(bytes, width, height))
        return nullptr;
    if (width > kMaxPixelSide || height > kMaxPixelSide) {
        log("Image: refused a %dx%d picture (at most %d pixels either way)", width, height, kMaxPixelSide);
        return nullptr;
    }
    if (bytes.size() > size_t(INT32_MAX))
        return nullptr;
    if (auto image = fromJpeg(bytes, width, height, scale))
        return image;
    initDecoders();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return nullptr;
    return fromSurface(IMG_Load_RW(rw, 1), scale);
}

std::shared_ptr<Image> Image::fromDataWithin(const std::vector<uint8_t>& bytes, int maxWidth, int maxHeight,
    double scale)
{
    int width = 0, height = 0;
    if (headerSize(bytes, width, height) && (width > maxWidth || height > maxHeight)) {
        log("Image: refused a %dx%d picture (at most %dx%d pixels here)", width, height, maxWidth, maxHeight);
        return nullptr;
    }
    return fromData(bytes, scale);
}

std::shared_ptr<Image> Image::named(const std::string& name)
{
    if (name.empty())
        return nullptr;
    {
        std::lock_guard lock(g_namedMutex);
        auto it = g_named.find(name);
        if (it != g_named.end())
            return it->second;
    }
    Bundle bundle = Bundle::main();
    std::optional<std::string> path;
    if (std::filesystem::path(name).has_extension())
        path = bundle.pathForResource(name, "");
    if (!path)
        path = bundle.pathForResource(name, "png");
    std::shared_ptr<Image> image = path ? fromFile(*path) : nullptr;
    if (!image) {
        log("Image: no bundle image named '%s'", name.c_str());
        return nullptr;
    }
    std::lock_guard lock(g_namedMutex);
    g_named[name] = image;
    return image;
}

void Image::clearNamedCache()
{
    std::lock_guard lock(g_namedMutex);
    g_named.clear();
}

uint32_t Image::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * m_width + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

std::shared_ptr<Image> Image::cropped(const Rect& pixelRect) const
{
    Rect r = Rect(std::round(pixelRect.minX()), std::round(pixelRect.minY()), std::round(pixelRect.width()),
        std::round(pixelRect.height()))
                 .intersection(Rect(0, 0, m_width, m_height));
    int w = static_cast<int>(r.width()), h = static_cast<int>(r.height());
    if (w <= 0 || h <= 0)
        return nullptr;
    int x0 = static_cast<int>(r.minX()), y0 = static_cast<int>(r.minY());
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        auto from = m_pixels.begin() + (static_cast<size_t>(y0 + y) * m_width + x0) * 4;
        std::copy(from, from + w * 4, out.begin() + static_cast<size_t>(y) * w * 4);
    }
    return std::make_shared<Image>(w, h, std::move(out), m_scale);
}

std::shared_ptr<Image> Image::resized(int width, int height, InterpolationQuality quality, double scale) const
{
    if (width <= 0 || height <= 0)
        return nullptr;
    Canvas canvas(width, height);
    canvas.drawImage(*this, Rect(0, 0, width, height), 1.0f, quality);
    return canvas.makeImage(scale);
}

std::vector<uint8_t> Image::jpegData(double quality) const
{
    if (m_width <= 0 || m_height <= 0)
        return {};
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    std::vector<uint8_t> out;
    if (tjCompress2(handle, m_pixels.data(), m_width, m_width * 4, m_height, TJPF_RGBA, &buffer, &size, TJSAMP_420, q,
            TJFLAG_ACCURATEDCT)
        == 0)
        out.assign(buffer, buffer + size);
    else
        log("Image: JPEG encoding failed: %s", tjGetErrorStr2(handle));
    tjFree(buffer);
    tjDestroy(handle);
    return out;
}

bool Image::writePng(const std::string& path, std::string* reason) const
{
    auto fail = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    if (m_width <= 0 || m_height <= 0)
        return fail("the picture is empty");
    // The save would put the picture in place of whatever is at the path, a device included:
    // only a new file or a regular file is written.
    struct stat info { };
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        log("Image: %s is not a regular file; no PNG written there", path.c_str());
        return fail("it is not a regular file");
    }
    // Encoded in memory, then saved whole like every other file. The pictures written are screenshots, read back
    // by whoever asked for them: libpng's fast setting compresses them in a fraction of the time, a little larger.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(m_width);
    image.height = png_uint_32(m_height);
    image.format = PNG_FORMAT_RGBA;
    image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    // Never read before libpng writes it, so left unset.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    bool ok = png_image_write_to_memory(&image, buffer.get(), &size, 0, m_pixels.data(), 0, nullptr) != 0;
    if (!ok) {
        log("Image: PNG encoding failed: %s", image.message);
        if (reason)
            *reason = std::string("PNG encoding failed: ") + image.message;
    }
    png_image_free(&image);
    ok = ok && Files::writeAtomically(path, buffer.get(), size, reason);
    if (!ok)
        log("Image: cannot write PNG %s", path.c_str());
    return ok;
}

} // namespace platform

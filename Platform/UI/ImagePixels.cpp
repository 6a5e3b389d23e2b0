// What compositing learns about an image's pixels: whether it is opaque, its premultiplied pixels, and a
// digest of its tiles that tells which part of a frame changed from the one before.
#include "Platform/UI/Image.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Side of a digest tile in pixels; tileDigests and differingRect must both use this value.
constexpr int kTile = 32;

// The rounds and finish of a well-known 64-bit hash: strong enough that two different tiles never share
// a digest in practice, and four lanes keep the multiplier busy.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

inline uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
inline uint64_t round64(uint64_t acc, uint64_t word) { return rotl(acc + word * kPrime2, 31) * kPrime1; }
inline uint64_t finish(uint64_t h)
{
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

struct TileState {
    uint64_t lane[4];
};

} // namespace

// Each result has its own once_flag: the first caller computes it, concurrent callers wait for it,
// and later calls read the stored value.
struct Image::Derived {
    std::once_flag opaqueOnce;
    bool opaque = false;
    std::once_flag premultipliedOnce;
    std::vector<uint8_t> premultiplied;
    std::once_flag digestsOnce;
    std::vector<uint64_t> digests;
};

Image::DerivedHolder::DerivedHolder()
    : derived(std::make_unique<Derived>())
{
}
// A std::once_flag cannot be copied, so a copy or an assignment starts with fresh, unfilled state
// and works everything out again from its own pixels.
Image::DerivedHolder::DerivedHolder(const DerivedHolder&)
    : derived(std::make_unique<Derived>())
{
}
Image::DerivedHolder& Image::DerivedHolder::operator=(const DerivedHolder&)
{
    derived = std::make_unique<Derived>();
    return *this;
}
Image::DerivedHolder::~DerivedHolder() = default;

bool Image::isOpaque() const
{
    Derived& d = *m_derived.derived;
    std::call_once(d.opaqueOnce, [&] {
        const uint64_t alphas = 0xFF000000FF000000ull; // the alpha bytes of two RGBA pixels
        // Eight bytes hold two pixels. The constructor makes the byte count a multiple of four, so
        // at most one pixel is left over.
        const size_t words = m_pixels.size() / 8;
        const uint8_t* p = m_pixels.data();
        bool opaque = true;
        // Whole blocks at a time, so the loop is a plain AND the compiler can widen.
        for (size_t start = 0; start < words && opaque; start += 256) {
            // ANDing every word of a block of 256 leaves an alpha bit set only if it is set in
            // every pixel; the outer loop stops at the first block holding a pixel below 255.
            uint64_t all = ~uint64_t(0);
            size_t end = std::min(words, start + 256);
            for (size_t i = start; i < end; ++i) {
                uint64_t w;
                std::memcpy(&w, p + i * 8, 8);
                all &= w;
            }
            opaque = (all & alphas) == alphas;
        }
        // The leftover is the last pixel, and its alpha is the last byte.
        if (opaque && m_pixels.size() % 8)
            opaque = m_pixels[m_pixels.size() - 1] == 255;
        d.opaque = opaque;
    });
    return d.opaque;
}

const uint8_t* Image::premultipliedPixels() const
{
    // Multiplying by an alpha of 255 changes nothing, so an opaque image hands out its own pixels
    // and no copy is kept.
    if (isOpaque())
        return m_pixels.data();
    Derived& d = *m_derived.derived;
    std::call_once(d.premultipliedOnce, [&] {
        d.premultiplied = m_pixels;
        uint8_t* p = d.premultiplied.data();
        for (size_t i = 0; i + 3 < d.premultiplied.size(); i += 4) {
            unsigned a = p[i + 3];
            if (a == 255)
                continue;
            for (size_t c = 0; c < 3; ++c) {
                // With channel 200 and alpha 100: t = 20128, t >> 8 = 78, (20128 + 78) >> 8 = 78,
                // which matches 200 × 100 / 255 = 78.4 rounded.
                unsigned t = p[i + c] * a + 128;
                p[i + c] = static_cast<uint8_t>((t + (t >> 8)) >> 8); // rounded division by 255
            }
        }
    });
    return d.premultiplied.data();
}

const std::vector<uint64_t>& Image::tileDigests() const
{
    Derived& d = *m_derived.derived;
    std::call_once(d.digestsOnce, [&] {
        // Tiles round up: a width of 100 pixels gives 4 columns, and the last one is 4 pixels
        // wide.
        const int tilesX = (m_width + kTile - 1) / kTile, tilesY = (m_height + kTile - 1) / kTile;
        d.digests.assign(static_cast<size_t>(tilesX) * tilesY, 0);
        // One hash state per tile of the current tile row: the pixels are read once, row after
        // row, and each row feeds every tile it crosses.
        std::vector<TileState> band(static_cast<size_t>(tilesX));
        const size_t rowBytes = static_cast<size_t>(m_width) * 4;
        for (int ty = 0; ty < tilesY; ++ty) {
            for (int tx = 0; tx < tilesX; ++tx)
                band[tx] = {{kPrime1 + uint64_t(tx), kPrime2 + uint64_t(ty), kPrime3, ~uint64_t(tx + ty)}};
            int y1 = std::min(m_height, (ty + 1) * kTile);
            for (int y = ty * kTile; y < y1; ++y) {
                const uint8_t* row = m_pixels.data() + static_cast<size_t>(y) * rowBytes;
                for (int tx = 0; tx < tilesX; ++tx) {
                    size_t from = static_cast<size_t>(tx) * kTile * 4;
                    size_t to = std::min(rowBytes, from + kTile * 4);
                    TileState& s = band[tx];
                    size_t i = from, lane = 0;
                    // Successive 8-byte words go to lanes 0 to 3 in turn; a full 128-byte tile row
                    // gives each lane four words.
                    for (; i + 8 <= to; i += 8, lane = (lane + 1) & 3) {
                        uint64_t w;
                        std::memcpy(&w, row + i, 8);
                        s.lane[lane] = round64(s.lane[lane], w);
                    }
                    // Both bounds are multiples of 4, so what remains is a single pixel. A last
                    // tile 3 pixels wide, for example, gives one word and then these 4 bytes.
                    if (i < to) {
                        uint32_t w;
                        std::memcpy(&w, row + i, 4);
                        s.lane[lane] = round64(s.lane[lane], w);
                    }
                }
            }
            for (int tx = 0; tx < tilesX; ++tx) {
                const TileState& s = band[tx];
                uint64_t h = rotl(s.lane[0], 1) + rotl(s.lane[1], 7) + rotl(s.lane[2], 12) + rotl(s.lane[3], 18);
                d.digests[static_cast<size_t>(ty) * tilesX + tx] = finish(h);
            }
        }
    });
    return d.digests;
}

Rect Image::differingRect(const Image& other) const
{
    if (other.m_width != m_width || other.m_height != m_height)
        return Rect(0, 0, m_width, m_height);
    if (&other == this || m_width == 0 || m_height == 0)
        return Rect();
    const auto& mine = tileDigests();
    const auto& theirs = other.tileDigests();
    const int tilesX = (m_width + kTile - 1) / kTile, tilesY = (m_height + kTile - 1) / kTile;
    // The starting bounds lie outside the grid, so the first differing tile sets all four; if x1
    // is still -1 afterwards, no tile differed.
    int x0 = tilesX, y0 = tilesY, x1 = -1, y1 = -1;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            size_t i = static_cast<size_t>(ty) * tilesX + tx;
            if (mine[i] == theirs[i])
                continue;
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    if (x1 < 0)
        return Rect();
    int left = x0 * kTile, top = y0 * kTile;
    // Cut back to the image: at width 100 with only tile 3 changed, left is 96, right is 100 and
    // the width is 4.
    int right = std::min(m_width, (x1 + 1) * kTile), bottom = std::min(m_height, (y1 + 1) * kTile);
    return Rect(left, top, right - left, bottom - top);
}

} // namespace platform

/*
 * Loads each shot's image, shrinks it to thumbWidth keeping its aspect, then lays the thumbnails
 * in a grid on a dark canvas with each name centred under it, and writes the canvas as a PNG.
 * Every row is as tall as the tallest thumbnail plus a caption band.
 */
#include "ContactSheet.h"

#include "Platform/UI/Canvas.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"

#include <algorithm>
#include <memory>

namespace gallery {

bool writeContactSheet(const std::vector<Shot>& shots, const std::filesystem::path& out, int columns, int thumbWidth)
{
    struct Thumb {
        std::string name;
        std::shared_ptr<platform::Image> image;
    };
    std::vector<Thumb> thumbs;
    int thumbHeight = 0;
    for (const Shot& shot : shots) {
        auto image = platform::Image::fromFile(shot.file.string());
        // Unreadable or zero-width files are skipped, so the sheet may have fewer cells than there
        // are shots.
        if (!image || image->pixelWidth() <= 0)
            continue;
        int h = int(double(image->pixelHeight()) * thumbWidth / image->pixelWidth());
        // Shorter thumbnails leave blank space below them.
        thumbHeight = std::max(thumbHeight, h);
        thumbs.push_back({shot.name, image->resized(thumbWidth, h, platform::InterpolationQuality::High)});
    }
    if (thumbs.empty())
        return false;
    const int gap = 12, caption = 22;
    // Rounds up: 13 thumbnails in 6 columns give 3 rows.
    int rows = int((thumbs.size() + size_t(columns) - 1) / size_t(columns));
    // Fewer thumbnails than columns narrow the canvas to fit them.
    int cols = std::min(columns, int(thumbs.size()));
    platform::Canvas canvas(gap + cols * (thumbWidth + gap), gap + rows * (thumbHeight + caption + gap));
    canvas.clear(platform::Color{0.16f, 0.17f, 0.19f, 1});
    platform::Font font = platform::Font::systemFont(12);
    for (size_t i = 0; i < thumbs.size(); ++i) {
        double x = gap + double(i % size_t(columns)) * (thumbWidth + gap);
        double y = gap + double(i / size_t(columns)) * (thumbHeight + caption + gap);
        const platform::Image& thumb = *thumbs[i].image;
        canvas.drawImage(thumb, {x, y, double(thumb.pixelWidth()), double(thumb.pixelHeight())});
        platform::Font::Rendered text = font.render(thumbs[i].name, 1.0);
        // A name wider than the thumbnail starts at the cell's left edge, and the clip cuts off
        // its overflow.
        int width = std::min(text.width, thumbWidth);
        canvas.setClip({x, y + thumbHeight, double(thumbWidth), double(caption)});
        canvas.drawMask(text.mask.data(), text.width, text.height, text.width, int(x + (thumbWidth - width) / 2),
            int(y + thumbHeight + (caption - text.height) / 2), platform::Color::gray(0.9f));
        canvas.resetClip();
    }
    return canvas.makeImage()->writePng(out.string());
}

} // namespace gallery

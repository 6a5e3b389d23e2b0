#pragma once

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A local HTML page laid out and drawn by litehtml through a container of our own (cairo and pango
// with the DejaVu fonts). Relative images and style sheets load from the base folder and only from
// inside it; nothing is fetched from the network (remote images are left out). One CSS pixel is one
// point. Main thread only.
class HtmlDocument {
public:
    HtmlDocument(const std::string& html, const std::string& baseFolder);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // Lays the page out `width` points wide in a viewport `viewportHeight` high; answers its height.
    double layout(double width, double viewportHeight);
    double width() const;
    double height() const;
    // The laid-out page drawn at `scale` pixels per point, transparent where the page has no
    // background; null before a layout or when the page is empty. Without its text, the page shows
    // what lies behind each word.
    std::shared_ptr<Image> render(double scale, bool withText = true);
    // The words and spaces of the last render: each run's text, box (points, page coordinates) and colour.
    struct TextRun {
        std::string text;
        Rect box;
        Color color;
    };
    const std::vector<TextRun>& textRuns() const;
    // The absolute address of the link at `point` (points, page coordinates), or empty.
    std::string linkAt(Point point);
    std::string title() const;
    // The base folder's address ("file:///path/").
    std::string baseUrl() const;

    // Resolves `href` against the absolute address `base` as a browser does.
    static std::string resolveUrl(const std::string& base, const std::string& href);
    // The "file://" address of a local path (percent-escaped; a folder ends with "/").
    static std::string fileUrl(const std::string& path, bool folder);
    // The local path of a "file:" address, empty for any other.
    static std::string pathFromFileUrl(const std::string& url);

private:
    class Container;
    std::unique_ptr<Container> m_container;
};

} // namespace platform

#include "Platform/UI/HtmlDocument.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TextCase.h"
#include "Platform/Net/PercentEscape.h"
#include "Platform/UI/Screen.h"

#include <litehtml.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace platform {

namespace {

// What every page starts from: the usual block, list, table and text rules.
constexpr const char* kDefaultStyleSheet = R"css(
html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, dl, dd, dt, blockquote, pre, address, center, form,
fieldset, hr, header, footer, nav, section, article, aside, main, figure, figcaption { display: block; }
head, script, style, title, link, meta, template { display: none; }
body { margin: 8px; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold; }
h4 { margin: 1.12em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: 0.75em; margin: 1.67em 0; font-weight: bold; }
p, blockquote, ul, ol, dl, pre, figure { margin: 1em 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
ul, ol { padding-left: 40px; }
li { display: list-item; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
table { display: table; border-spacing: 2px; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
small, sub, sup { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
center { text-align: center; }
hr { border-top: 1px solid #888888; margin: 0.5em 0; }
a { color: #0000ee; text-decoration: underline; }
img { display: inline-block; }
br { display: block; }
ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0; }
)css";

constexpr int kDefaultFontSize = 16;
constexpr const char* kDefaultFamily = "DejaVu Sans";
// A page drawn taller than this many pixels is cut there.
constexpr int kMaxPixelHeight = 16384;

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n\f");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n\f") - a + 1);
}

// The scheme of an absolute address ("http"), or empty for a relative one.
std::string schemeOf(const std::string& url)
{
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':')
            return lowered(url.substr(0, i));
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

// Removes "." and ".." segments from an absolute path.
std::string normalisePath(const std::string& path)
{
    std::vector<std::string> out;
    std::stringstream in(path);
    std::string segment;
    bool trailing = !path.empty() && path.back() == '/';
    while (std::getline(in, segment, '/')) {
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(segment);
    }
    std::string result;
    for (const auto& s : out)
        result += "/" + s;
    if (result.empty() || trailing || path.ends_with("/.") || path.ends_with("/.."))
        result += "/";
    return result;
}

std::string percentDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

struct CairoImage {
    cairo_surface_t* surface = nullptr;
    double width = 0; // points
    double height = 0;
};

cairo_surface_t* surfaceFromImage(const Image& image)
{
    int w = image.pixelWidth(), h = image.pixelHeight();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* src = image.pixels().data();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x, src += 4) {
            uint32_t a = src[3];
            uint32_t r = (src[0] * a + 127) / 255, g = (src[1] * a + 127) / 255, b = (src[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

struct FontData {
    PangoFontDescription* description = nullptr;
    int ascent = 0;
    int descent = 0;
    bool underline = false;
    bool strikethrough = false;
    double underlinePosition = 0; // below the baseline
    double underlineThickness = 1;
    double strikethroughPosition = 0; // above the baseline
    double strikethroughThickness = 1;
};

// "Arial", 'Times', sans-serif -> DejaVu families that fontconfig will find.
std::string familiesFor(const std::string& faceName)
{
    std::string result;
    std::stringstream in(faceName);
    std::string family;
    while (std::getline(in, family, ',')) {
        family = trim(family);
        if (family.size() >= 2 && (family.front() == '"' || family.front() == '\''))
            family = family.substr(1, family.size() - 2);
        std::string l = lowered(family);
        if (l == "sans-serif" || l == "system-ui")
            family = "DejaVu Sans";
        else if (l == "serif")
            family = "DejaVu Serif";
        else if (l == "monospace")
            family = "DejaVu Sans Mono";
        if (family.empty() || family.find(';') != std::string::npos)
            continue;
        result += (result.empty() ? "" : ",") + family;
    }
    return result + (result.empty() ? "" : ",") + kDefaultFamily;
}

} // namespace

class HtmlDocument::Container final : public litehtml::document_container {
public:
    Container(const std::string& baseFolder)
    {
        if (!baseFolder.empty()) {
            std::error_code ec;
            std::filesystem::path base = std::filesystem::weakly_canonical(std::filesystem::absolute(baseFolder, ec),
                ec);
            m_baseFolder = ec ? std::string() : base.string();
        }
        // Without a folder nothing relative loads.
        m_baseUrl = m_baseFolder.empty() ? "about:blank" : fileUrl(m_baseFolder, true);
        // The thread's shared font map keeps the loaded fonts from one page to the next.
        m_fontMap = pango_cairo_font_map_get_default();
        m_options = cairo_font_options_create();
        // Grey anti-aliasing and unhinted metrics: the same layout at every scale, no colour fringes.
        cairo_font_options_set_antialias(m_options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(m_options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(m_options, CAIRO_HINT_METRICS_OFF);
        m_measure = makeContext();
        m_draw = makeContext();
        m_context.load_master_stylesheet(kDefaultStyleSheet);
    }

    ~Container()
    {
        m_document.reset();
        for (auto& [url, image] : m_images)
            if (image.surface)
                cairo_surface_destroy(image.surface);
        for (auto& [id, font] : m_fonts)
            pango_font_description_free(font.description);
        g_object_unref(m_measure);
        g_object_unref(m_draw);
        cairo_font_options_destroy(m_options);
    }

    void load(const std::string& html)
    {
        m_document = litehtml::document::createFromUTF8(html.c_str(), this, &m_context);
    }

    double layout(double width, double viewportHeight)
    {
        m_width = std::max(0, static_cast<int>(std::lround(width)));
        m_viewportHeight = std::max(0, static_cast<int>(std::lround(viewportHeight)));
        if (!m_document || m_width <= 0)
            return 0;
        m_document->render(m_width);
        m_laidOut = true;
        return height();
    }

    double width() const { return m_width; }
    double height() const { return m_document && m_laidOut ? std::max(0, m_document->height()) : 0; }

    std::shared_ptr<Image> render(double scale, bool withText)
    {
        if (!m_document || !m_laidOut || m_width <= 0 || height() <= 0 || !(scale > 0))
            return nullptr;
        m_drawText = withText;
        m_textRuns.clear();
        int w = static_cast<int>(std::ceil(m_width * scale));
        int h = static_cast<int>(std::ceil(height() * scale));
        if (h > kMaxPixelHeight) {
            log("HtmlDocument: the page is %d pixels tall; drawing the first %d", h, kMaxPixelHeight);
            h = kMaxPixelHeight;
        }
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        pango_cairo_update_context(cr, m_draw);
        litehtml::position clip(0, 0, m_width, static_cast<int>(std::ceil(h / scale)));
        m_document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
        cairo_destroy(cr);
        cairo_surface_flush(surface);

        // Premultiplied native-endian ARGB to straight RGBA.
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        uint8_t* out = rgba.data();
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x, out += 4) {
                uint32_t p = row[x];
                uint32_t a = p >> 24;
                if (a == 0)
                    continue;
                out[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 16) & 0xff) * 255 + a / 2) / a));
                out[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 8) & 0xff) * 255 + a / 2) / a));
                out[2] = static_cast<uint8_t>(std::min<uint32_t>(255, ((p & 0xff) * 255 + a / 2) / a));
                out[3] = static_cast<uint8_t>(a);
            }
        }
        cairo_surface_destroy(surface);
        return std::make_shared<Image>(w, h, std::move(rgba), scale);
    }

    std::string linkAt(Point point)
    {
        if (!m_document || !m_laidOut)
            return {};
        m_clicked.clear();
        int x = static_cast<int>(std::floor(point.x)), y = static_cast<int>(std::floor(point.y));
        litehtml::position::vector redraw;
        m_document->on_mouse_over(x, y, x, y, redraw);
        m_document->on_lbutton_down(x, y, x, y, redraw);
        m_document->on_lbutton_up(x, y, x, y, redraw);
        m_document->on_mouse_leave(redraw);
        return m_clicked.empty() ? std::string() : resolveUrl(m_baseUrl, m_clicked);
    }

    const std::string& title() const { return m_title; }
    const std::string& baseUrl() const { return m_baseUrl; }
    const std::vector<TextRun>& textRuns() const { return m_textRuns; }

    // litehtml::document_container

    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
        unsigned int decoration, litehtml::font_metrics* fm) override
    {
        FontData font;
        font.description = pango_font_description_new();
        std::string families = familiesFor(faceName ? faceName : "");
        pango_font_description_set_family(font.description, families.c_str());
        pango_font_description_set_absolute_size(font.description, std::max(1, size) * PANGO_SCALE);
        pango_font_description_set_weight(font.description, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
        pango_font_description_set_style(font.description,
            italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoFontMetrics* metrics = pango_context_get_metrics(m_measure, font.description, nullptr);
        font.ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics));
        font.descent = PANGO_PIXELS(pango_font_metrics_get_descent(metrics));
        font.underlinePosition = -pango_font_metrics_get_underline_position(metrics) / double(PANGO_SCALE);
        font.underlineThickness = std::max(1.0,
            pango_font_metrics_get_underline_thickness(metrics) / double(PANGO_SCALE));
        font.strikethroughPosition = pango_font_metrics_get_strikethrough_position(metrics) / double(PANGO_SCALE);
        font.strikethroughThickness = std::max(1.0,
            pango_font_metrics_get_strikethrough_thickness(metrics) / double(PANGO_SCALE));
        pango_font_metrics_unref(metrics);
        font.underline = (decoration & litehtml::font_decoration_underline) != 0;
        font.strikethrough = (decoration & litehtml::font_decoration_linethrough) != 0;
        if (fm) {
            fm->ascent = font.ascent;
            fm->descent = font.descent;
            fm->height = font.ascent + font.descent;
            fm->x_height = xHeight(font.description, font.ascent);
            fm->draw_spaces = font.underline || font.strikethrough;
        }
        litehtml::uint_ptr id = ++m_nextFont;
        m_fonts[id] = font;
        return id;
    }

    void delete_font(litehtml::uint_ptr id) override
    {
        auto it = m_fonts.find(id);
        if (it == m_fonts.end())
            return;
        pango_font_description_free(it->second.description);
        m_fonts.erase(it);
    }

    int text_width(const char* text, litehtml::uint_ptr id) override
    {
        const FontData* font = fontFor(id);
        if (!font || !text || !*text)
            return 0;
        PangoLayout* layout = pango_layout_new(m_measure);
        pango_layout_set_font_description(layout, font->description);
        pango_layout_set_text(layout, text, -1);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        g_object_unref(layout);
        return static_cast<int>(std::ceil(logical.width / double(PANGO_SCALE)));
    }

    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr id, litehtml::web_color color,
        const litehtml::position& pos) override
    {
        const FontData* font = fontFor(id);
        if (!font || !text || !*text)
            return;
        m_textRuns.push_back({text, Rect(pos.x, pos.y, pos.width, pos.height),
            Color::rgba8(color.red, color.green, color.blue, color.alpha)});
        if (!m_drawText)
            return;
        cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        PangoLayout* layout = pango_layout_new(m_draw);
        pango_layout_set_font_description(layout, font->description);
        pango_layout_set_text(layout, text, -1);
        double baseline = pos.bottom() - font->descent;
        double top = baseline - pango_layout_get_baseline(layout) / double(PANGO_SCALE);
        setColor(cr, color);
        cairo_move_to(cr, pos.x, top);
        pango_cairo_show_layout(cr, layout);
        double width = 0;
        if (font->underline || font->strikethrough) {
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            width = logical.width / double(PANGO_SCALE);
        }
        g_object_unref(layout);
        if (font->underline) {
            cairo_rectangle(cr, pos.x, baseline + font->underlinePosition, width, font->underlineThickness);
            cairo_fill(cr);
        }
        if (font->strikethrough) {
            cairo_rectangle(cr, pos.x, baseline - font->strikethroughPosition, width, font->strikethroughThickness);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return kDefaultFontSize; }
    const char* get_default_font_name() const override { return kDefaultFamily; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override
    {
        cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        const litehtml::position& p = marker.pos;
        if (!marker.image.empty()) {
            drawImage(cr, resolveUrl(marker.baseurl ? marker.baseurl : m_baseUrl, marker.image), p.x, p.y, p.width,
                p.height, false);
        } else {
            setColor(cr, marker.color);
            double cx = p.x + p.width / 2.0, cy = p.y + p.height / 2.0, r = std::min(p.width, p.height) / 2.0;
            switch (marker.marker_type) {
            case litehtml::list_style_type_circle:
                cairo_set_line_width(cr, 1);
                cairo_arc(cr, cx, cy, std::max(0.5, r - 0.5), 0, 2 * M_PI);
                cairo_stroke(cr);
                break;
            case litehtml::list_style_type_square:
                cairo_rectangle(cr, p.x, p.y, p.width, p.height);
                cairo_fill(cr);
                break;
            default:
                cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
                cairo_fill(cr);
                break;
            }
        }
        cairo_restore(cr);
    }

    void load_image(const char* src, const char* baseurl, bool) override
    {
        if (src)
            imageFor(resolveUrl(baseurl && *baseurl ? baseurl : m_baseUrl, src));
    }

    void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override
    {
        sz.width = sz.height = 0;
        if (!src)
            return;
        if (const CairoImage* image = imageFor(resolveUrl(baseurl && *baseurl ? baseurl : m_baseUrl, src))) {
            sz.width = static_cast<int>(std::lround(image->width));
            sz.height = static_cast<int>(std::lround(image->height));
        }
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override
    {
        cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        roundedRectangle(cr, bg.border_box, bg.border_radius);
        cairo_clip(cr);
        cairo_rectangle(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        cairo_clip(cr);
        if (bg.color.alpha > 0) {
            setColor(cr, bg.color);
            cairo_paint(cr);
        }
        if (!bg.image.empty() && bg.image_size.width > 0 && bg.image_size.height > 0)
            drawImage(cr, resolveUrl(bg.baseurl.empty() ? m_baseUrl : bg.baseurl, bg.image), bg.position_x,
                bg.position_y, bg.image_size.width, bg.image_size.height,
                bg.repeat != litehtml::background_repeat_no_repeat);
        cairo_restore(cr);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& p,
        bool) override
    {
        cairo_t* cr = reinterpret_cast<cairo_t*>(hdc);
        cairo_save(cr);
        applyClip(cr);
        auto side = [&](const litehtml::border& b, double x, double y, double w, double h) {
            if (b.width <= 0 || b.style == litehtml::border_style_none || b.style == litehtml::border_style_hidden
                || b.color.alpha == 0)
                return;
            setColor(cr, b.color);
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
        };
        side(borders.top, p.x, p.y, p.width, borders.top.width);
        side(borders.bottom, p.x, p.bottom() - borders.bottom.width, p.width, borders.bottom.width);
        side(borders.left, p.x, p.y, borders.left.width, p.height);
        side(borders.right, p.right() - borders.right.width, p.y, borders.right.width, p.height);
        cairo_restore(cr);
    }

    void set_caption(const char* caption) override { m_title = caption ? caption : ""; }
    // The page stays with the folder it was loaded from: a <base> element cannot point it elsewhere.
    void set_base_url(const char*) override { }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override { }
    void on_anchor_click(const char* url, const litehtml::element::ptr&) override { m_clicked = url ? url : ""; }
    void set_cursor(const char*) override { }

    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override
    {
        gchar* changed = nullptr;
        if (tt == litehtml::text_transform_uppercase)
            changed = g_utf8_strup(text.c_str(), -1);
        else if (tt == litehtml::text_transform_lowercase)
            changed = g_utf8_strdown(text.c_str(), -1);
        else if (tt == litehtml::text_transform_capitalize && !text.empty()
            && g_utf8_validate(text.c_str(), -1, nullptr)) {
            gunichar first = g_utf8_get_char(text.c_str());
            char buffer[8] = {};
            int n = g_unichar_to_utf8(g_unichar_totitle(first), buffer);
            text = std::string(buffer, static_cast<size_t>(n)) + g_utf8_next_char(text.c_str());
        }
        if (changed) {
            text = changed;
            g_free(changed);
        }
    }

    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override
    {
        std::string resolved = resolveUrl(baseurl.empty() ? m_baseUrl : baseurl, url);
        std::string path = localPath(resolved, "style sheet");
        if (path.empty())
            return;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            log("HtmlDocument: cannot read the style sheet %s", path.c_str());
            return;
        }
        std::stringstream content;
        content << in.rdbuf();
        text = content.str();
        baseurl = resolved;
    }

    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool validX, bool validY) override
    {
        litehtml::position clip = pos;
        if (!validX) {
            clip.x = -1000000;
            clip.width = 2000000;
        }
        if (!validY) {
            clip.y = -1000000;
            clip.height = 2000000;
        }
        m_clips.push_back(clip);
    }

    void del_clip() override
    {
        if (!m_clips.empty())
            m_clips.pop_back();
    }

    void get_client_rect(litehtml::position& client) const override
    {
        client = litehtml::position(0, 0, m_width, m_viewportHeight);
    }

    std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
        const std::shared_ptr<litehtml::document>&) override
    {
        return nullptr;
    }

    void get_media_features(litehtml::media_features& media) const override
    {
        const Screen& screen = Screen::main();
        media.type = litehtml::media_type_screen;
        media.width = m_width;
        media.height = m_viewportHeight;
        media.device_width = static_cast<int>(screen.size().width);
        media.device_height = static_cast<int>(screen.size().height);
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = static_cast<int>(96 * screen.scale());
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture.clear();
    }

private:
    PangoContext* makeContext()
    {
        PangoContext* context = pango_font_map_create_context(m_fontMap);
        pango_cairo_context_set_font_options(context, m_options);
        return context;
    }

    const FontData* fontFor(litehtml::uint_ptr id) const
    {
        auto it = m_fonts.find(id);
        return it == m_fonts.end() ? nullptr : &it->second;
    }

    int xHeight(const PangoFontDescription* description, int fallback)
    {
        PangoLayout* layout = pango_layout_new(m_measure);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, "x", -1);
        PangoRectangle ink;
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
        g_object_unref(layout);
        return ink.height > 0 ? ink.height : fallback / 2;
    }

    static void setColor(cairo_t* cr, const litehtml::web_color& c)
    {
        cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
    }

    void applyClip(cairo_t* cr) const
    {
        for (const auto& c : m_clips) {
            cairo_rectangle(cr, c.x, c.y, c.width, c.height);
            cairo_clip(cr);
        }
    }

    static void roundedRectangle(cairo_t* cr, const litehtml::position& p, const litehtml::border_radiuses& r)
    {
        double x = p.x, y = p.y, w = p.width, h = p.height;
        auto radius = [&](int a, int b) { return std::clamp<double>(std::min(a, b), 0, std::min(w, h) / 2); };
        double tl = radius(r.top_left_x, r.top_left_y), tr = radius(r.top_right_x, r.top_right_y);
        double br = radius(r.bottom_right_x, r.bottom_right_y), bl = radius(r.bottom_left_x, r.bottom_left_y);
        cairo_new_path(cr);
        cairo_move_to(cr, x + tl, y);
        cairo_line_to(cr, x + w - tr, y);
        if (tr > 0)
            cairo_arc(cr, x + w - tr, y + tr, tr, -M_PI / 2, 0);
        cairo_line_to(cr, x + w, y + h - br);
        if (br > 0)
            cairo_arc(cr, x + w - br, y + h - br, br, 0, M_PI / 2);
        cairo_line_to(cr, x + bl, y + h);
        if (bl > 0)
            cairo_arc(cr, x + bl, y + h - bl, bl, M_PI / 2, M_PI);
        cairo_line_to(cr, x, y + tl);
        if (tl > 0)
            cairo_arc(cr, x + tl, y + tl, tl, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }

    // The path of a local address inside the base folder; empty (with a log line) for anything else.
    std::string localPath(const std::string& url, const char* what)
    {
        std::string path = m_baseFolder.empty() ? std::string() : pathFromFileUrl(url);
        if (path.empty()) {
            if (m_refused.insert(url).second)
                log("HtmlDocument: left out the %s %s (only files beside the page are loaded)", what, url.c_str());
            return {};
        }
        std::error_code ec;
        std::string canonical = std::filesystem::weakly_canonical(path, ec).string();
        if (ec || canonical.compare(0, m_baseFolder.size() + 1, m_baseFolder + "/") != 0) {
            if (m_refused.insert(url).second)
                log("HtmlDocument: left out the %s %s (outside the page's folder)", what, path.c_str());
            return {};
        }
        return canonical;
    }

    const CairoImage* imageFor(const std::string& url)
    {
        auto it = m_images.find(url);
        if (it != m_images.end())
            return it->second.surface ? &it->second : nullptr;
        CairoImage& entry = m_images[url];
        std::string path = localPath(url, "image");
        if (path.empty())
            return nullptr;
        auto image = Image::fromFile(path);
        if (!image) {
            log("HtmlDocument: cannot load the image %s", path.c_str());
            return nullptr;
        }
        entry.surface = surfaceFromImage(*image);
        entry.width = image->size().width;
        entry.height = image->size().height;
        return entry.surface ? &entry : nullptr;
    }

    void drawImage(cairo_t* cr, const std::string& url, double x, double y, double w, double h, bool repeat)
    {
        const CairoImage* image = imageFor(url);
        if (!image || w <= 0 || h <= 0)
            return;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image->surface);
        cairo_matrix_t matrix;
        cairo_matrix_init_scale(&matrix, cairo_image_surface_get_width(image->surface) / w,
            cairo_image_surface_get_height(image->surface) / h);
        cairo_matrix_translate(&matrix, -x, -y);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_pattern_set_extend(pattern, repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_set_source(cr, pattern);
        if (repeat) {
            cairo_paint(cr);
        } else {
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
        }
        cairo_pattern_destroy(pattern);
    }

    litehtml::context m_context;
    litehtml::document::ptr m_document;
    std::string m_baseFolder;
    std::string m_baseUrl;
    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_measure = nullptr;
    PangoContext* m_draw = nullptr;
    cairo_font_options_t* m_options = nullptr;
    std::map<litehtml::uint_ptr, FontData> m_fonts;
    litehtml::uint_ptr m_nextFont = 0;
    std::map<std::string, CairoImage> m_images;
    std::set<std::string> m_refused;
    std::vector<litehtml::position> m_clips;
    std::string m_title;
    std::string m_clicked;
    int m_width = 0;
    int m_viewportHeight = 0;
    bool m_laidOut = false;
    bool m_drawText = true;
    std::vector<TextRun> m_textRuns;
};

HtmlDocument::HtmlDocument(const std::string& html, const std::string& baseFolder)
    : m_container(std::make_unique<Container>(baseFolder))
{
    m_container->load(html);
}

HtmlDocument::~HtmlDocument() = default;

double HtmlDocument::layout(double width, double viewportHeight) { return m_container->layout(width, viewportHeight); }

double HtmlDocument::width() const { return m_container->width(); }

double HtmlDocument::height() const { return m_container->height(); }

std::shared_ptr<Image> HtmlDocument::render(double scale, bool withText)
{
    return m_container->render(scale, withText);
}

const std::vector<HtmlDocument::TextRun>& HtmlDocument::textRuns() const { return m_container->textRuns(); }

std::string HtmlDocument::linkAt(Point point) { return m_container->linkAt(point); }

std::string HtmlDocument::title() const { return m_container->title(); }

std::string HtmlDocument::baseUrl() const { return m_container->baseUrl(); }

std::string HtmlDocument::fileUrl(const std::string& path, bool folder)
{
    std::string url = "file://" + percentEscape(path, "/-._~!$&'()*+,;=:@");
    if (folder && !url.ends_with("/"))
        url += "/";
    return url;
}

std::string HtmlDocument::pathFromFileUrl(const std::string& url)
{
    if (schemeOf(url) != "file")
        return {};
    std::string rest = url.substr(5);
    if (!rest.starts_with("//"))
        return {};
    rest = rest.substr(2);
    if (lowered(rest.substr(0, 10)) == "localhost/")
        rest = rest.substr(9);
    if (!rest.starts_with("/"))
        return {};
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path = percentDecode(rest);
    return path.find('\0') == std::string::npos ? path : std::string();
}

std::string HtmlDocument::resolveUrl(const std::string& base, const std::string& reference)
{
    std::string href = trim(reference);
    if (href.empty())
        return base;
    if (!schemeOf(href).empty())
        return href;
    std::string scheme = schemeOf(base);
    if (scheme.empty())
        return href;
    // Split the base into scheme://authority, path, and what follows the path.
    size_t afterScheme = scheme.size() + 1;
    size_t pathStart = afterScheme;
    if (base.compare(afterScheme, 2, "//") == 0) {
        pathStart = base.find('/', afterScheme + 2);
        if (pathStart == std::string::npos)
            pathStart = base.size();
    }
    std::string authority = base.substr(0, pathStart);
    size_t pathEnd = base.find_first_of("?#", pathStart);
    std::string path = base.substr(pathStart, pathEnd == std::string::npos ? std::string::npos : pathEnd - pathStart);
    if (path.empty())
        path = "/";
    if (href.starts_with("//"))
        return scheme + ":" + href;
    if (href[0] == '#')
        return base.substr(0, base.find('#')) + href;
    if (href[0] == '?')
        return authority + path + href;
    size_t split = href.find_first_of("?#");
    std::string hrefPath = href.substr(0, split);
    std::string tail = split == std::string::npos ? std::string() : href.substr(split);
    std::string merged = hrefPath[0] == '/' ? hrefPath : path.substr(0, path.rfind('/') + 1) + hrefPath;
    return authority + normalisePath(merged) + tail;
}

} // namespace platform

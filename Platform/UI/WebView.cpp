/*
 * Loads a local HTML page into an HtmlDocument, lays it out to the view's size and shows the
 * render as the image of a WebPageView kept beneath the scroll view's other subviews. loadData
 * checks the type and encoding, then passes the text to loadHTMLString, which turns the base into
 * a folder and an address and asks the delegate; show then replaces the document and relayout
 * renders it and sets the content size. Taps go from didTap to the document's link lookup, then
 * the delegate, then follow, which reads only regular files under the current page's folder and
 * shows them through the same show path.
 */
#include "Platform/UI/WebView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TextCase.h"
#include "Platform/UI/Canvas.h"
#include "Platform/UI/HtmlDocument.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextSurvey.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

bool hasScheme(const std::string& url)
{
    size_t colon = url.find(':');
    return colon != std::string::npos && colon > 0 && url.find('/') > colon
        && std::isalpha(static_cast<unsigned char>(url[0]));
}

} // namespace

// The drawn page. On a canvas that surveys its texts it reports the page's words where they land, and
// when the survey leaves texts out it shows the page drawn without them.
class WebPageView final : public ImageView {
public:
    // The cached textless render belongs to the old document, so it is dropped; relayout calls
    // this after every new render.
    void setDocument(HtmlDocument* document)
    {
        m_document = document;
        m_withoutText.reset();
    }

protected:
    void drawContent(Canvas& canvas, const DrawContext& context) const override
    {
        TextSurvey* survey = canvas.textSurvey();
        if (!survey || !m_document || !image()) {
            ImageView::drawContent(canvas, context);
            return;
        }
        for (const HtmlDocument::TextRun& run : m_document->textRuns()) {
            // Run boxes are in page-image units and are scaled into the destination: rect origin
            // (10,20), scale 2, run at (5,5) sized 30x10 gives (30,30) sized 60x20.
            Rect box(context.rect.minX() + run.box.minX() * context.scaleX,
                context.rect.minY() + run.box.minY() * context.scaleY, run.box.width() * context.scaleX,
                run.box.height() * context.scaleY);
            survey->add(run.text, box.intersection(canvas.clip()),
                run.color.withAlpha(run.color.alpha * context.alpha));
        }
        if (survey->drawsText()) {
            ImageView::drawContent(canvas, context);
            return;
        }
        // Made once per document and kept in a mutable member, because drawContent is const.
        if (!m_withoutText) {
            m_withoutText = m_document->render(image()->scale(), false);
            // The next plain render puts the page's own runs back.
            m_document->render(image()->scale(), true);
        }
        // When the textless render fails, nothing is drawn here.
        if (m_withoutText)
            canvas.drawImage(*m_withoutText, context.rect, context.alpha);
    }

private:
    HtmlDocument* m_document = nullptr;
    mutable std::shared_ptr<Image> m_withoutText;
};

WebView::WebView() { setUp(); }

WebView::WebView(const Rect& frame)
    : ScrollView(frame)
{
    setUp();
}

WebView::~WebView() = default;

// Used by both constructors; index 0 keeps the page below every other subview, and the clear,
// non-opaque background lets what lies behind show below a short page.
void WebView::setUp()
{
    setBackgroundColor(Color::clear());
    setOpaque(false);
    m_page = std::make_shared<WebPageView>();
    insertSubview(m_page, 0);
}

std::string WebView::title() const { return m_document ? m_document->title() : std::string(); }

std::shared_ptr<Image> WebView::pageImage() const { return m_page->image(); }

// A base with a scheme goes through pathFromFileUrl and ends up empty when it is not a local file
// address; without a scheme it is used as a folder path unchanged.
void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    std::string folder;
    if (!baseURL.empty())
        folder = hasScheme(baseURL) ? HtmlDocument::pathFromFileUrl(baseURL) : baseURL;
    if (!baseURL.empty() && folder.empty())
        log("WebView: the base %s is not a local folder; nothing relative will load", baseURL.c_str());
    std::string url = folder.empty() ? "about:blank" : HtmlDocument::fileUrl(folder, true);
    if (m_delegate && !m_delegate->shouldStartLoadWithRequest(*this, url, WebViewNavigationType::Other))
        return;
    show(html, folder, url);
}

void WebView::loadData(const std::vector<uint8_t>& data, const std::string& mimeType, const std::string& textEncoding,
    const std::string& baseURL)
{
    // Case is ignored for both values, so "UTF-8", "utf8" and "US-ASCII" are all accepted; a
    // rejected load keeps the current page. The bytes become the string unchanged.
    std::string encoding = lowered(textEncoding);
    if (lowered(mimeType) != "text/html" || (encoding != "utf-8" && encoding != "utf8" && encoding != "us-ascii")) {
        log("WebView: cannot show %s in %s", mimeType.c_str(), textEncoding.c_str());
        return;
    }
    loadHTMLString(std::string(data.begin(), data.end()), baseURL);
}

// The folder is kept so that follow can confine links to it; the scroll position goes back to the
// top.
void WebView::show(const std::string& html, const std::string& baseFolder, const std::string& url)
{
    m_document = std::make_unique<HtmlDocument>(html, baseFolder);
    m_baseFolder = baseFolder;
    m_url = url;
    setContentOffset({0, 0});
    relayout();
}

void WebView::sizeChanged() { relayout(); }

// Does nothing before the first load. The content is as wide as the view and as tall as the
// rendered image, so the page scrolls only vertically.
void WebView::relayout()
{
    if (!m_document)
        return;
    Size size = bounds().size;
    m_document->layout(size.width, size.height);
    auto image = m_document->render(Screen::main().scale());
    m_page->setImage(image);
    m_page->setDocument(m_document.get());
    Size pageSize = Image::sizeOf(image);
    m_page->setFrame(Rect({0, 0}, pageSize));
    setContentSize({size.width, pageSize.height});
}

void WebView::didTap(Point point)
{
    if (!m_document)
        return;
    std::string link = m_document->linkAt(point);
    if (link.empty())
        return;
    if (m_delegate && !m_delegate->shouldStartLoadWithRequest(*this, link, WebViewNavigationType::LinkClicked))
        return;
    follow(link);
}

void WebView::follow(const std::string& url)
{
    // A link to a place in the same page changes nothing here.
    if (url.rfind('#') != std::string::npos && url.substr(0, url.rfind('#')) == m_url.substr(0, m_url.find('#')))
        return;
    std::string path = HtmlDocument::pathFromFileUrl(url);
    std::error_code ec;
    // With an error code, weakly_canonical yields an empty path on failure, which then fails the
    // check below. It also resolves "..", so "folder/../x.html" lands outside the folder and is
    // refused.
    std::string canonical = path.empty() ? std::string() : std::filesystem::weakly_canonical(path, ec).string();
    // The trailing slash makes the prefix test match whole folder names, so "/docs" does not admit
    // "/docs2/page.html".
    std::string folder = m_baseFolder.empty() ? std::string()
                                              : std::filesystem::weakly_canonical(m_baseFolder, ec).string() + "/";
    if (canonical.empty() || folder.empty() || canonical.compare(0, folder.size(), folder) != 0
        || !std::filesystem::is_regular_file(canonical, ec)) {
        log("WebView: not following %s (only pages beside this one are shown)", url.c_str());
        return;
    }
    std::ifstream in(canonical, std::ios::binary);
    std::stringstream html;
    html << in.rdbuf();
    // The new page's own folder becomes the base, so later links stay inside that folder.
    show(html.str(), std::filesystem::path(canonical).parent_path().string(), HtmlDocument::fileUrl(canonical, false));
}

} // namespace platform

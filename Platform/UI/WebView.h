#pragma once

#include "Platform/UI/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class HtmlDocument;
class Image;
class ImageView;
class WebPageView;
class WebView;

enum class WebViewNavigationType {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Whether the view may go to `url` (absolute); a refused load leaves the page as it is.
    virtual bool shouldStartLoadWithRequest(WebView&, const std::string& /*url*/, WebViewNavigationType)
    {
        return true;
    }
};

// Shows a local HTML page (HtmlDocument) laid out to the view's width, on a clear background, and
// scrolls it vertically. Every load is first put to the delegate: the page itself as "other", a tap on
// a link as "link clicked" with the link's absolute address. A link the delegate allows is followed
// only to a page inside the page's folder; nothing is fetched from the network.
class WebView : public ScrollView {
public:
    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    WebViewDelegate* delegate() const { return m_delegate; }
    // Not retained: the owner clears it before it goes away.
    void setDelegate(WebViewDelegate* delegate) { m_delegate = delegate; }

    // Shows `html`; relative addresses resolve against `baseURL`, a folder given as a path or a
    // "file://" address (empty: nothing relative loads).
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // The same for bytes: only "text/html" in UTF-8 (or US-ASCII) is shown.
    void loadData(const std::vector<uint8_t>& data, const std::string& mimeType, const std::string& textEncoding,
        const std::string& baseURL);

    // The address of the page shown (its folder's for a loaded string), empty when none.
    std::string url() const { return m_url; }
    std::string title() const;
    // The page as drawn (null when there is none); it scrolls as the content.
    std::shared_ptr<Image> pageImage() const;

protected:
    void didTap(Point point) override;
    void sizeChanged() override;

private:
    void setUp();
    void show(const std::string& html, const std::string& baseFolder, const std::string& url);
    void relayout();
    void follow(const std::string& url);

    WebViewDelegate* m_delegate = nullptr;
    std::unique_ptr<HtmlDocument> m_document;
    std::shared_ptr<WebPageView> m_page;
    std::string m_url;
    std::string m_baseFolder;
};

} // namespace platform

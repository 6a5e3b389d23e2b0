#pragma once

#include "Classes/AboutView/VellmarkAboutDelegate.h"
#include "Classes/Newsletter/NewsletterControllerDelegate.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

#include <memory>
#include <string>

namespace platform {
class Button;
class ImageView;
}
class AppsGridNews;

// The about screen: the bundled page "about.html" in a web view, icons for the maker's Facebook and
// Twitter pages and for the newsletter when the server configuration has them, and a close button.
// A tablet shows it as a 540 x 620 sheet on black; a phone over the whole screen on a backdrop. A link
// tapped in the page opens in the desktop's browser (only http and https), never inside the screen.
class VellmarkAboutViewController : public platform::ViewController,
                                    public platform::WebViewDelegate,
                                    public NewsletterControllerDelegate {
public:
    // Null reads the app's configuration holder.
    explicit VellmarkAboutViewController(std::shared_ptr<AppsGridNews> configuration = nullptr);
    ~VellmarkAboutViewController() override;

    VellmarkAboutDelegate* delegate() const { return m_delegate; }
    // Not retained: the opener clears it before it goes away.
    void setDelegate(VellmarkAboutDelegate* delegate) { m_delegate = delegate; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    bool shouldStartLoadWithRequest(platform::WebView& webView, const std::string& url,
        platform::WebViewNavigationType navigationType) override;

    // The buttons' actions.
    void touchFacebook();
    void touchTwitter();
    void touchNewsletter();
    void closeView();
    void logTouchEvent(const std::string& item);

    // Shows the HTML text in place of the page.
    void setHTML(const std::string& html, const std::string& baseURL);
    void viewCleanUp();

    void didCloseNewsletterSubscription() override { }

    // The screen's parts (null until the view is loaded, and when the configuration leaves an icon out).
    const std::shared_ptr<platform::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<platform::Button>& facebookButton() const { return m_facebookButton; }
    const std::shared_ptr<platform::Button>& twitterButton() const { return m_twitterButton; }
    const std::shared_ptr<platform::Button>& newsletterButton() const { return m_newsletterButton; }
    const std::shared_ptr<platform::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<platform::ImageView>& backgroundImageView() const { return m_backgroundImageView; }

private:
    AppsGridNews& configuration() const;
    std::shared_ptr<platform::Button> addIcon(const std::string& image, double x, double y, double size,
        void (VellmarkAboutViewController::*action)());

    std::shared_ptr<AppsGridNews> m_configuration;
    VellmarkAboutDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<platform::Button> m_facebookButton;
    std::shared_ptr<platform::Button> m_twitterButton;
    std::shared_ptr<platform::Button> m_newsletterButton;
    std::shared_ptr<platform::Button> m_closeButton;
    std::shared_ptr<platform::ImageView> m_backgroundImageView;
};

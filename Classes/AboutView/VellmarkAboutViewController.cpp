#include "Classes/AboutView/VellmarkAboutViewController.h"

#include "Classes/AboutView/AboutLinks.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Newsletter/NewsletterController.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

#include <cmath>

namespace {

// What differs between the tablet's sheet and the phone's full screen.
struct AboutLayout {
    double margin;
    double closeInset;
    double iconSize;
    double gap;
    const char* facebook;
    const char* twitter;
    const char* mail;
    const char* close;
};

const AboutLayout& layout()
{
    static const AboutLayout tablet{10, 0, 50, 15, "facebook50.png", "twitter50.png", "mail50.png", "XIpad.png"};
    static const AboutLayout phone{20, 15, 40, 10, "facebook40.png", "twitter40.png", "mail40.png", "X.png"};
    return platform::Screen::main().isTablet() ? tablet : phone;
}

// The page moves down by this much below the social icons.
constexpr double kIconRowHeight = 50;
// A close button whose image is missing still has to be reachable.
constexpr double kFallbackCloseSize = 44;

} // namespace

VellmarkAboutViewController::VellmarkAboutViewController(std::shared_ptr<AppsGridNews> configuration)
    : m_configuration(std::move(configuration))
{
}

VellmarkAboutViewController::~VellmarkAboutViewController() { viewCleanUp(); }

AppsGridNews& VellmarkAboutViewController::configuration() const
{
    return m_configuration ? *m_configuration : *AppsGridNews::sharedAppsGridNews();
}

void VellmarkAboutViewController::loadView()
{
    const platform::Screen& screen = platform::Screen::main();
    platform::Rect frame = screen.isTablet() ? platform::Rect(0, 0, 540, 620)
                                             : platform::Rect(0, 0, screen.size().width, screen.size().height);
    setView(std::make_shared<platform::View>(frame));
}

void VellmarkAboutViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    const AboutLayout& l = layout();
    std::shared_ptr<platform::View> root = view();
    root->setOpaque(false);
    if (platform::Screen::main().isTablet()) {
        root->setBackgroundColor(platform::Color::black());
        root->setFrame(platform::Rect(0, 0, 540, 620));
    } else {
        root->setBackgroundColor(platform::Color::clear());
        m_backgroundImageView = std::make_shared<platform::ImageView>(root->bounds());
        m_backgroundImageView->setImage(platform::Image::named("aboutBack.png"));
        m_backgroundImageView->setAlpha(0.75f);
        root->addSubview(m_backgroundImageView);
        root->sendSubviewToBack(m_backgroundImageView.get());
    }
    double width = root->bounds().width();
    double height = root->bounds().height();

    AppsGridNews& config = configuration();
    bool facebook = config.aboutFBLink() != "0";
    bool twitter = config.aboutTWLink() != "0";
    bool newsletter = config.newsletterSubscribeEmail().has_value();
    double lastRight = 0;
    if (facebook) {
        m_facebookButton = addIcon(l.facebook, l.margin, l.margin, l.iconSize,
            &VellmarkAboutViewController::touchFacebook);
        lastRight = m_facebookButton->frame().maxX();
    }
    if (twitter) {
        m_twitterButton = addIcon(l.twitter, lastRight + l.gap, l.margin, l.iconSize,
            &VellmarkAboutViewController::touchTwitter);
        lastRight = m_twitterButton->frame().maxX();
    }
    if (newsletter)
        m_newsletterButton = addIcon(l.mail, lastRight + l.gap, l.margin, l.iconSize,
            &VellmarkAboutViewController::touchNewsletter);

    // Only the social icons push the page down; the newsletter icon alone shares the page's top edge.
    double u = (facebook || twitter) ? kIconRowHeight : 0;
    m_webView = std::make_shared<platform::WebView>(
        platform::Rect(l.margin, l.margin + u, width - 2 * l.margin, height - 2 * l.margin - u));
    m_webView->setBackgroundColor(platform::Color::clear());
    m_webView->setOpaque(false);
    m_webView->setDelegate(this);
    if (m_backgroundImageView) {
        // Over the scene the page's text reads on a dimmed panel, inside whose edge it scrolls; the picture
        // behind keeps its alpha.
        auto dim = std::make_shared<platform::View>(m_webView->frame());
        dim->setBackgroundColor(platform::Color{0, 0, 0, 0.62f});
        dim->layer().setCornerRadius(10);
        dim->setUserInteractionEnabled(false);
        root->addSubview(dim);
    }
    root->addSubview(m_webView);
    // The page would otherwise lie over an icon that shares its top edge and take its taps.
    for (const auto* icon : {&m_facebookButton, &m_twitterButton, &m_newsletterButton})
        if (*icon)
            root->bringSubviewToFront(icon->get());

    std::shared_ptr<platform::Image> closeImage = platform::Image::named(l.close);
    platform::Size closeSize = platform::Image::sizeOf(closeImage);
    if (!closeImage) {
        platform::log("VellmarkAboutViewController: the close image \"%s\" is missing", l.close);
        closeSize = {kFallbackCloseSize, kFallbackCloseSize};
    }
    m_closeButton = platform::Button::buttonWithType(platform::ButtonType::Custom);
    m_closeButton->setImage(closeImage);
    m_closeButton->setFrame(platform::Rect(std::trunc(width - closeSize.width - l.closeInset), l.closeInset,
        closeSize.width, closeSize.height));
    m_closeButton->addTarget(this, platform::ControlEvent::TouchDown, [this] { closeView(); });
    root->addSubview(m_closeButton);
    root->bringSubviewToFront(m_closeButton.get());

    platform::Bundle bundle = platform::Bundle::main();
    std::optional<std::string> page = bundle.pathForResource("about", "html");
    std::optional<platform::Files::Bytes> bytes = page ? platform::Files::read(*page) : std::nullopt;
    if (!bytes) {
        platform::log("VellmarkAboutViewController: the about page is missing from the bundle");
        return;
    }
    m_webView->loadData(*bytes, "text/html", "utf-8", bundle.path());
}

std::shared_ptr<platform::Button> VellmarkAboutViewController::addIcon(const std::string& image, double x, double y,
    double size, void (VellmarkAboutViewController::*action)())
{
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(platform::Rect(x, y, size, size));
    std::shared_ptr<platform::Image> picture = platform::Image::named(image);
    if (!picture)
        platform::log("VellmarkAboutViewController: the icon \"%s\" is missing", image.c_str());
    button->setImage(picture);
    button->addTarget(this, platform::ControlEvent::TouchDown, [this, action] { (this->*action)(); });
    view()->addSubview(button);
    view()->bringSubviewToFront(button.get());
    return button;
}

void VellmarkAboutViewController::viewDidUnload()
{
    platform::ViewController::viewDidUnload();
    viewCleanUp();
}

void VellmarkAboutViewController::viewCleanUp()
{
    for (auto* button : {&m_facebookButton, &m_twitterButton, &m_newsletterButton, &m_closeButton})
        if (*button) {
            (*button)->removeTarget(this);
            button->reset();
        }
    if (m_webView) {
        m_webView->setDelegate(nullptr);
        m_webView->removeFromSuperview();
        m_webView.reset();
    }
    m_backgroundImageView.reset();
}

bool VellmarkAboutViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    if (platform::Screen::main().isTablet())
        return orientation == 1 || orientation == 2;
    return orientation == 1;
}

bool VellmarkAboutViewController::shouldStartLoadWithRequest(platform::WebView&, const std::string& url,
    platform::WebViewNavigationType navigationType)
{
    if (navigationType != platform::WebViewNavigationType::LinkClicked)
        return true;
    // A link leaves the app: the page itself stays as it is.
    AboutLinks::openURL(url);
    return false;
}

// ---- The buttons

void VellmarkAboutViewController::logTouchEvent(const std::string& item)
{
    QzAnalitics::event("AboutScreen", {{"clicked", item}});
}

void VellmarkAboutViewController::touchFacebook()
{
    logTouchEvent("facebookIcon");
    if (std::optional<std::string> link = AboutLinks::facebookLink(configuration().aboutFBLink(),
            AboutLinks::facebookPageId())) {
        AboutLinks::openURL(*link);
        return;
    }
    // The icon never does nothing: without the page id there is no page, and the user hears so.
    auto alert = std::make_shared<platform::AlertView>(platform::localized("Error"),
        platform::localized(AboutLinks::kFacebookPageNotSetUpMessage), nullptr, platform::localized("OK"));
    alert->show();
}

void VellmarkAboutViewController::touchTwitter()
{
    logTouchEvent("twitterIcon");
    AboutLinks::openURL(configuration().aboutTWLink());
}

void VellmarkAboutViewController::touchNewsletter()
{
    logTouchEvent("subscribeToNewsletterIcon");
    NewsletterController::sharedNewsletter().showNewsletterSubscribeDialog(shared_from_this(), -1);
}

void VellmarkAboutViewController::closeView()
{
    logTouchEvent("close");
    if (m_delegate)
        m_delegate->closeVellmarkAbout();
}

void VellmarkAboutViewController::setHTML(const std::string& html, const std::string& baseURL)
{
    if (m_webView)
        m_webView->loadHTMLString(html, baseURL);
}

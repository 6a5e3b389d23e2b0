/*
 * Builds the older about screen in code: a full-screen image view sits under a text view inset 40
 * points, which is filled with the scene's about text, and any lifted touch closes the screen. The
 * views are made in loadView and released in viewDidUnload, so they exist only while the view is
 * loaded.
 */
#include "Classes/AboutView/AboutViewControllerIpad.h"

#include "Classes/AboutView/AboutLinks.h"
#include "Classes/AboutView/UITextViewWithLinks.h"
#include "Classes/Scenes/MimbletViewController.h"
#include "Platform/Foundation/Log.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

namespace {
constexpr double kTextMargin = 40;
}

void AboutViewControllerIpad::loadView()
{
    platform::Size screen = platform::Screen::main().size();
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, screen.width, screen.height));
    // The image view fills the root, and the text view is added after it so that it draws on top.
    m_imgView = std::make_shared<platform::ImageView>(root->bounds());
    root->addSubview(m_imgView);
    m_aboutText = std::make_shared<UITextViewWithLinks>(
        platform::Rect(kTextMargin, kTextMargin, screen.width - 2 * kTextMargin, screen.height - 2 * kTextMargin));
    m_aboutText->setEditable(false);
    m_aboutText->setTextColor(platform::Color::white());
    m_aboutText->setBackgroundColor(platform::Color::clear());
    root->addSubview(m_aboutText);
    setView(root);
}

void AboutViewControllerIpad::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setOpaque(true);
    view()->setBackgroundColor(platform::Color::black());
    m_imgView->setBackgroundColor(platform::Color::clear());
    m_imgView->setOpaque(false);
    platform::log("AboutViewControllerIpad: the about text is shown");
    m_aboutText->setText(MimbletViewController::getAboutText());
}

void AboutViewControllerIpad::viewDidUnload()
{
    platform::ViewController::viewDidUnload();
    m_aboutText.reset();
    m_imgView.reset();
}

// Lifts that end on the text arrive here as well, passed up by the text view.
void AboutViewControllerIpad::touchesEnded(const platform::TouchSet&, const platform::TouchEvent&) { closeAbout(); }

void AboutViewControllerIpad::closeAbout()
{
    if (m_delegate)
        m_delegate->closeAbout();
}

// The result is ignored, so an address that is not a web address simply opens nothing.
void AboutViewControllerIpad::openAboutUrl() { AboutLinks::openURL(AboutLinks::makerWebSite()); }

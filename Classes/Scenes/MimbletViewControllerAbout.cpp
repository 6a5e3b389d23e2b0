// The base scene's about screens.
#include "Classes/Scenes/MimbletViewController.h"

#include "Classes/AboutView/AboutLinks.h"
#include "Classes/AboutView/AboutViewControllerIpad.h"
#include "Classes/AboutView/VellmarkAboutViewController.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

void MimbletViewController::showAbout()
{
    // A grid animation still pending is cancelled first, so that it cannot run on the scene behind
    // the about screen.
    cancelPendingGridAnimation();
    showVellmarkAbout();
}

// On a tablet the about screen is a flipping form sheet, and on a phone its view is laid over the
// scene's own view. m_vellmarkAboutViewController holds it while it is up, which makes a second
// call return early and gives closeVellmarkAbout the screen to take down.
void MimbletViewController::showVellmarkAbout()
{
    if (m_vellmarkAboutViewController)
        return; // already up
    auto about = std::make_shared<VellmarkAboutViewController>();
    about->setDelegate(this);
    m_vellmarkAboutViewController = about;
    if (platform::Screen::main().isTablet()) {
        about->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        about->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
        presentModalViewController(about, true);
        // The presentation may not take; then the delegate and the member are cleared so that a
        // later call can try again.
        if (modalViewController() != about.get()) {
            platform::log("MimbletViewController: the about screen could not be shown");
            about->setDelegate(nullptr);
            m_vellmarkAboutViewController.reset();
        }
    } else if (isViewLoaded()) {
        view()->addSubview(about->view());
    }
}

void MimbletViewController::closeVellmarkAbout()
{
    // The member is emptied first, so showVellmarkAbout can open a new screen right after. With no
    // screen up, nothing else happens.
    std::shared_ptr<VellmarkAboutViewController> about = std::move(m_vellmarkAboutViewController);
    m_vellmarkAboutViewController.reset();
    if (!about)
        return;
    about->setDelegate(nullptr);
    if (platform::Screen::main().isTablet()) {
        // The scene dismisses only while this screen is still the one presented, and leaves any
        // other modal screen alone.
        if (modalViewController() == about.get())
            dismissModalViewControllerAnimated(true);
    } else if (about->isViewLoaded()) {
        about->view()->removeFromSuperview();
    }
    // The close button that asked is still inside its action: the screen goes once that is over.
    platform::RunLoop::main().post([about] {});
}

void MimbletViewController::closeAbout()
{
    // This handles the AboutViewControllerIpad form sheet and m_aboutView, not the screen that
    // showVellmarkAbout opens; the cast keeps any other kind of modal screen from being dismissed.
    if (platform::Screen::main().isTablet()) {
        if (dynamic_cast<AboutViewControllerIpad*>(modalViewController()))
            dismissModalViewControllerAnimated(true);
    } else if (m_aboutView) {
        m_aboutView->removeFromSuperview();
    }
}

void MimbletViewController::openAboutUrl() { AboutLinks::openURL(AboutLinks::makerWebSite()); }

std::string MimbletViewController::getAboutText()
{
    // A missing file is logged and gives an empty text.
    std::optional<std::string> text = platform::Files::readText(bundlePath("AboutPim.txt"));
    if (!text)
        platform::log("MimbletViewController: the bundle has no AboutPim.txt");
    return text.value_or("");
}

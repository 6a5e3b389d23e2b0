#pragma once

#include "Platform/UI/ViewController.h"

#include <memory>

namespace platform {
class ImageView;
class TextView;
}
class MimbletViewController;

// The older about screen: the bundled text "AboutPim.txt" on black. Any tap closes it through the scene.
// Nothing in the app opens it any more.
class AboutViewControllerIpad : public platform::ViewController {
public:
    AboutViewControllerIpad() = default;
    ~AboutViewControllerIpad() override = default;

    // The scene, not retained.
    MimbletViewController* delegate() const { return m_delegate; }
    void setDelegate(MimbletViewController* delegate) { m_delegate = delegate; }

    const std::shared_ptr<platform::TextView>& aboutText() const { return m_aboutText; }
    const std::shared_ptr<platform::ImageView>& imgView() const { return m_imgView; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }

    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override { }
    void touchesMoved(const platform::TouchSet&, const platform::TouchEvent&) override { }
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchSet&, const platform::TouchEvent&) override { }

    void closeAbout();
    void openAboutUrl();

private:
    MimbletViewController* m_delegate = nullptr;
    std::shared_ptr<platform::TextView> m_aboutText;
    std::shared_ptr<platform::ImageView> m_imgView;
};

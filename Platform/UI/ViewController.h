#pragma once

#include "Platform/UI/Responder.h"

#include <memory>

namespace platform {

class NavigationController;
class View;

enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2 };
enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

// Owns one screen's view, made on first use (loadView, then viewDidLoad) and dropped on a memory
// warning while off screen (viewDidUnload). It hears when its view appears and disappears: when the
// view is put straight into a window, and from the navigation and modal transitions. Touches its view
// does not handle reach it through the responder chain. Make it with std::make_shared.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded when first asked for.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View> view);

    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewDidUnload() { }
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // Drops the view when it is not in a window.
    virtual void didReceiveMemoryWarning();
    // 1 and 2 are the two portrait orientations.
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 1; }

    // Between did-appear and will-disappear.
    bool isVisible() const { return m_appearance == Appearance::Appeared; }
    ViewController* parentViewController() const { return m_parent; }
    NavigationController* navigationController() const;

    // Modal screens. The presenting side is the outermost container of this controller; it keeps
    // the presented controller until it is dismissed, and that one alive until the dismissal is over
    // (so a controller may dismiss itself from its own button action). A form sheet is 540 x 620
    // points centred on a tablet (full screen on a phone) with rounded corners, and leaves the screen
    // below it in view.
    static constexpr double kFormSheetCornerRadius = 21;
    void presentModalViewController(std::shared_ptr<ViewController> controller, bool animated);
    // Dismisses what this controller presents, or, when it presents nothing, this controller itself.
    void dismissModalViewControllerAnimated(bool animated);
    ViewController* modalViewController() const;
    ViewController* presentingViewController() const { return m_presenting; }
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_transitionStyle = style; }

    Responder* nextResponder() const override;

    // Tells every live controller of a memory warning.
    static void notifyMemoryWarning();

    // How long the animated transitions take.
    static constexpr double kModalDuration = 0.4;
    static constexpr double kFlipDuration = 0.5;

protected:
    friend class NavigationController;
    friend class View;

    void setParentViewController(ViewController* parent) { m_parent = parent; }
    // Sends will-appear / will-disappear unless already on the way there, then (end) the did- call.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The view entered or left a window.
    void viewWindowChanged();

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    ViewController* host();
    const ViewController* host() const;

    std::shared_ptr<View> m_view;
    ViewController* m_parent = nullptr;
    ViewController* m_presenting = nullptr;
    std::shared_ptr<ViewController> m_modal;
    std::shared_ptr<View> m_dimView;
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::CoverVertical;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;
};

} // namespace platform

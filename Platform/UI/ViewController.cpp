#include "Platform/UI/ViewController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewAnimation.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {
// Every live controller (main thread), for memory warnings.
std::vector<ViewController*> g_controllers;

bool isSheet(ModalPresentationStyle style)
{
    return style != ModalPresentationStyle::FullScreen && Screen::main().isTablet();
}

Rect sheetFrame(const Rect& bounds, ModalPresentationStyle style)
{
    Size size = style == ModalPresentationStyle::FormSheet ? Size{540, 620} : Size{bounds.width(), bounds.height()};
    return Rect(bounds.minX() + (bounds.width() - size.width) / 2, bounds.minY() + (bounds.height() - size.height) / 2,
        size.width, size.height);
}

// Keeps `object` alive until the current turn of the run loop is over.
template <typename T> void releaseLater(std::shared_ptr<T> object)
{
    RunLoop::main().post([object = std::move(object)] {});
}
} // namespace

ViewController::ViewController() { g_controllers.push_back(this); }

ViewController::~ViewController()
{
    std::erase(g_controllers, this);
    if (m_view && m_view->m_controller == this)
        m_view->m_controller = nullptr;
    if (m_modal && m_modal->m_presenting == this)
        m_modal->m_presenting = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        loadView();
        if (!m_view)
            setView(std::make_shared<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view && m_view->m_controller == this)
        m_view->m_controller = nullptr;
    m_view = std::move(view);
    if (m_view)
        m_view->m_controller = this;
}

void ViewController::loadView()
{
    auto v = std::make_shared<View>(Screen::main().bounds());
    setView(v);
}

void ViewController::viewWillAppear(bool) { }
void ViewController::viewDidAppear(bool) { }
void ViewController::viewWillDisappear(bool) { }
void ViewController::viewDidDisappear(bool) { }

void ViewController::didReceiveMemoryWarning()
{
    if (!m_view || m_view->window())
        return;
    setView(nullptr);
    viewDidUnload();
}

void ViewController::notifyMemoryWarning()
{
    auto controllers = g_controllers;
    for (ViewController* c : controllers)
        if (std::find(g_controllers.begin(), g_controllers.end(), c) != g_controllers.end())
            c->didReceiveMemoryWarning();
}

NavigationController* ViewController::navigationController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

Responder* ViewController::nextResponder() const
{
    if (m_view && m_view->superview())
        return m_view->superview();
    return nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        m_appearance = Appearance::Appearing;
        m_appearanceAnimated = animated;
        view();
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    }
}

void ViewController::viewWindowChanged()
{
    // Containers and modal presentations tell their controllers themselves; this is for a view put
    // straight into a window.
    if (m_parent || m_presenting || !m_view)
        return;
    bool inWindow = m_view->window() && dynamic_cast<Window*>(m_view->superview());
    if (inWindow == (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing))
        return;
    auto keep = weak_from_this().lock();
    beginAppearanceTransition(inWindow, false);
    endAppearanceTransition();
}

ViewController* ViewController::host()
{
    ViewController* h = this;
    while (h->m_parent)
        h = h->m_parent;
    return h;
}

const ViewController* ViewController::host() const
{
    const ViewController* h = this;
    while (h->m_parent)
        h = h->m_parent;
    return h;
}

ViewController* ViewController::modalViewController() const { return host()->m_modal.get(); }

void ViewController::presentModalViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    ViewController* presenter = host();
    if (!controller || controller.get() == presenter)
        return;
    if (presenter->m_modal) {
        log("ViewController: a modal screen is already presented; the new one is not shown");
        return;
    }
    Window* window = presenter->m_view ? presenter->m_view->window() : nullptr;
    if (!window)
        window = Window::keyWindow();
    if (!window) {
        log("ViewController: no window to present a modal screen in");
        return;
    }
    presenter->m_modal = controller;
    controller->m_presenting = presenter;
    bool sheet = isSheet(controller->m_presentationStyle);
    auto v = controller->view();
    if (sheet) {
        auto dim = std::make_shared<View>(window->bounds());
        dim->setBackgroundColor(Color{0, 0, 0, 0.4f});
        controller->m_dimView = dim;
        AlertView::addSubviewBelowAlert(*window, dim);
        v->setFrame(sheetFrame(window->bounds(), controller->m_presentationStyle));
        if (controller->m_presentationStyle == ModalPresentationStyle::FormSheet) {
            // The sheet's own background and everything on it stop at its rounded corners.
            v->layer().setCornerRadius(kFormSheetCornerRadius);
            v->setClipsToBounds(true);
        }
    } else {
        v->setFrame(window->bounds());
    }
    AlertView::addSubviewBelowAlert(*window, v);
    if (!sheet)
        presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
    auto done = [controller, weakPresenter, sheet](bool) {
        if (auto p = weakPresenter.lock(); p && !sheet)
            p->endAppearanceTransition();
        else if (!sheet && controller->m_presenting)
            controller->m_presenting->endAppearanceTransition();
        controller->endAppearanceTransition();
    };
    if (!animated) {
        done(true);
        return;
    }
    Transform original = v->transform();
    float alpha = v->alpha();
    switch (controller->m_transitionStyle) {
    case ModalTransitionStyle::CoverVertical:
        v->setTransform(Transform::translation(0, window->bounds().height()));
        ViewAnimation::animate(
            kModalDuration, [v, original] { v->setTransform(original); }, done);
        break;
    case ModalTransitionStyle::FlipHorizontal:
        v->setTransform(Transform::scale(0, 1));
        ViewAnimation::animate(
            kFlipDuration, [v, original] { v->setTransform(original); }, done);
        break;
    case ModalTransitionStyle::CrossDissolve:
        v->setAlpha(0);
        ViewAnimation::animate(
            kModalDuration, [v, alpha] { v->setAlpha(alpha); }, done);
        break;
    }
}

void ViewController::dismissModalViewControllerAnimated(bool animated)
{
    ViewController* presenter = host();
    if (!presenter->m_modal) {
        // Nothing presented here: this controller dismisses itself.
        if (presenter->m_presenting)
            presenter->m_presenting->dismissModalViewControllerAnimated(animated);
        return;
    }
    std::shared_ptr<ViewController> controller = std::move(presenter->m_modal);
    presenter->m_modal.reset();
    // Whatever the dismissed screen presents goes with it.
    if (controller->m_modal)
        controller->dismissModalViewControllerAnimated(false);
    bool sheet = isSheet(controller->m_presentationStyle);
    controller->beginAppearanceTransition(false, animated);
    if (!sheet)
        presenter->beginAppearanceTransition(true, animated);

    std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
    auto v = controller->m_view;
    Transform original = v ? v->transform() : Transform{};
    float alpha = v ? v->alpha() : 1.0f;
    auto done = [controller, weakPresenter, sheet, v, original, alpha](bool) {
        if (v) {
            v->removeFromSuperview();
            v->setTransform(original);
            v->setAlpha(alpha);
        }
        if (controller->m_dimView)
            controller->m_dimView->removeFromSuperview();
        controller->m_dimView.reset();
        ViewController* p = controller->m_presenting;
        controller->m_presenting = nullptr;
        controller->endAppearanceTransition();
        if (auto strong = weakPresenter.lock(); strong && !sheet)
            strong->endAppearanceTransition();
        else if (p && !sheet)
            p->endAppearanceTransition();
        releaseLater(controller);
    };
    if (!animated || !v || !v->window()) {
        done(true);
        return;
    }
    switch (controller->m_transitionStyle) {
    case ModalTransitionStyle::CoverVertical: {
        double h = v->window()->bounds().height();
        ViewAnimation::animate(
            kModalDuration, [v, h] { v->setTransform(Transform::translation(0, h)); }, done);
        break;
    }
    case ModalTransitionStyle::FlipHorizontal:
        ViewAnimation::animate(
            kFlipDuration, [v] { v->setTransform(Transform::scale(0, 1)); }, done);
        break;
    case ModalTransitionStyle::CrossDissolve:
        ViewAnimation::animate(
            kModalDuration, [v] { v->setAlpha(0); }, done);
        break;
    }
}

} // namespace platform

#include "Platform/UI/NavigationController.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewAnimation.h"

namespace platform {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    if (root) {
        root->setParentViewController(this);
        m_stack.push_back(std::move(root));
    }
}

NavigationController::~NavigationController()
{
    for (auto& c : m_stack)
        if (c->parentViewController() == this)
            c->setParentViewController(nullptr);
}

ViewController* NavigationController::visibleViewController() const
{
    if (ViewController* modal = modalViewController())
        return modal;
    return topViewController();
}

Rect NavigationController::contentFrame() const
{
    Rect bounds = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds() : Screen::main().bounds();
    if (m_barHidden)
        return bounds;
    return Rect(bounds.minX(), bounds.minY() + kBarHeight, bounds.width(), bounds.height() - kBarHeight);
}

void NavigationController::loadView()
{
    auto container = std::make_shared<View>(Screen::main().bounds());
    container->setClipsToBounds(true);
    setView(container);
    m_bar = std::make_shared<View>(Rect(0, 0, container->bounds().width(), kBarHeight));
    setBarStyle(m_barStyle);
    container->addSubview(m_bar);
    if (ViewController* top = topViewController())
        container->addSubview(top->view());
    layout();
}

void NavigationController::layout()
{
    if (!isViewLoaded())
        return;
    if (m_bar) {
        m_bar->setHidden(m_barHidden);
        view()->bringSubviewToFront(m_bar.get());
    }
    if (ViewController* top = topViewController())
        top->view()->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_barHidden = hidden;
    layout();
}

void NavigationController::setBarStyle(int style)
{
    m_barStyle = style;
    if (m_bar)
        m_bar->setBackgroundColor(style == 0 ? Color::rgba8(110, 132, 162) : Color{0, 0, 0, style == 2 ? 0.5f : 1.0f});
}

bool NavigationController::onScreen() const { return m_onScreen; }

void NavigationController::viewWillAppear(bool animated)
{
    m_onScreen = true;
    if (ViewController* top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool)
{
    if (ViewController* top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (ViewController* top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool)
{
    m_onScreen = false;
    if (ViewController* top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller || controller->parentViewController()) {
        log("NavigationController: cannot push a controller that already has a container");
        return;
    }
    std::shared_ptr<ViewController> old = m_stack.empty() ? nullptr : m_stack.back();
    controller->setParentViewController(this);
    m_stack.push_back(controller);
    if (!isViewLoaded())
        return;
    auto container = view();
    auto incoming = controller->view();
    incoming->setFrame(contentFrame());
    container->addSubview(incoming);
    layout();
    bool visible = onScreen();
    if (visible) {
        if (old)
            old->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    auto done = [old, controller, visible](bool) {
        if (old && old->isViewLoaded()) {
            old->view()->removeFromSuperview();
            old->view()->setTransform(Transform::identity());
        }
        if (visible) {
            if (old)
                old->endAppearanceTransition();
            controller->endAppearanceTransition();
        }
    };
    if (!animated || !visible) {
        done(true);
        return;
    }
    double width = container->bounds().width();
    incoming->setTransform(Transform::translation(width, 0));
    std::shared_ptr<View> outgoing = old ? old->view() : nullptr;
    ViewAnimation::animate(
        kPushDuration,
        [incoming, outgoing, width] {
            incoming->setTransform(Transform::identity());
            if (outgoing)
                outgoing->setTransform(Transform::translation(-width / 3, 0));
        },
        done);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    if (m_stack.size() < 2)
        return nullptr;
    std::shared_ptr<ViewController> popped = m_stack.back();
    m_stack.pop_back();
    std::shared_ptr<ViewController> top = m_stack.back();
    bool visible = onScreen() && isViewLoaded();
    if (isViewLoaded()) {
        auto container = view();
        auto below = top->view();
        below->setFrame(contentFrame());
        below->setTransform(Transform::identity());
        if (popped->isViewLoaded())
            container->insertSubview(below, 0);
        else
            container->addSubview(below);
        layout();
    }
    if (visible) {
        popped->beginAppearanceTransition(false, animated);
        top->beginAppearanceTransition(true, animated);
    }
    NavigationController* self = this;
    auto done = [popped, top, visible, self](bool) {
        if (popped->isViewLoaded()) {
            popped->view()->removeFromSuperview();
            popped->view()->setTransform(Transform::identity());
        }
        if (visible) {
            popped->endAppearanceTransition();
            top->endAppearanceTransition();
        }
        if (popped->parentViewController() == self)
            popped->setParentViewController(nullptr);
        // The popped controller may be running the code that popped it.
        RunLoop::main().post([popped] {});
    };
    if (!animated || !visible || !popped->isViewLoaded()) {
        done(true);
        return popped;
    }
    auto outgoing = popped->view();
    double width = view()->bounds().width();
    ViewAnimation::animate(
        kPushDuration, [outgoing, width] { outgoing->setTransform(Transform::translation(width, 0)); }, done);
    return popped;
}

} // namespace platform

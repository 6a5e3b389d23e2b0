#pragma once

#include "Platform/UI/ViewController.h"

#include <memory>
#include <vector>

namespace platform {

// A stack of controllers of which the top one is shown. Push and pop slide the screens sideways when
// animated; the controllers that come and go hear will/did appear and disappear while the navigation
// controller itself is on screen. A popped controller stays alive until its transition has ended.
class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // The modal screen when one is presented, else the top controller.
    ViewController* visibleViewController() const;

    void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
    // The root is never popped: answers null then.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);

    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // 0 default, 1 black opaque, 2 black translucent.
    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    static constexpr double kPushDuration = 0.35;
    static constexpr double kBarHeight = 44;

private:
    Rect contentFrame() const;
    bool onScreen() const;
    void layout();

    std::vector<std::shared_ptr<ViewController>> m_stack;
    std::shared_ptr<View> m_bar;
    bool m_barHidden = false;
    int m_barStyle = 0;
    bool m_onScreen = false;
};

} // namespace platform

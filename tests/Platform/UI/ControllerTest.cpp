/*
 * Tests view controller lifecycle calls, touch forwarding, navigation push and pop, and modal
 * presentation. Each LoggingController appends "name.event" strings to the fixture's `log`. take()
 * returns and clears that log, so each expectation sees only the calls made since the previous
 * take(). Animated transitions are finished by running the main run loop for their duration plus
 * 0.05 s, and the did-calls are checked after that.
 */
#include "UiFixture.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ViewController.h"

using namespace platform;

namespace {

// Writes every lifecycle call into a shared log.
class LoggingController : public ViewController {
public:
    LoggingController(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void viewDidLoad() override { m_log.push_back(m_name + ".viewDidLoad"); }
    void viewDidUnload() override { m_log.push_back(m_name + ".viewDidUnload"); }
    void viewWillAppear(bool) override { m_log.push_back(m_name + ".willAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + ".didAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + ".willDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + ".didDisappear"); }
    void touchesEnded(const TouchSet&, const TouchEvent&) override { m_log.push_back(m_name + ".touchesEnded"); }

private:
    std::string m_name;
    // This is a reference to the fixture's log, so a controller must not log after the fixture is
    // gone.
    std::vector<std::string>& m_log;
};

class ControllerTest : public UiFixture {
protected:
    std::shared_ptr<LoggingController> make(const std::string& name)
    {
        return std::make_shared<LoggingController>(name, log);
    }
    std::vector<std::string> take()
    {
        // Copies the log before clearing it, so later calls start from empty.
        auto out = log;
        log.clear();
        return out;
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ControllerTest, ViewLoadsOnceOnFirstUseAndUnloadsOffScreenOnMemoryWarning)
{
    auto c = make("c");
    EXPECT_FALSE(c->isViewLoaded());
    auto v = c->view();
    EXPECT_TRUE(c->isViewLoaded());
    EXPECT_EQ(c->view(), v);
    EXPECT_EQ(take(), (Log{"c.viewDidLoad"}));
    // A view that is loaded lazily gets the screen bounds as its frame.
    EXPECT_EQ(v->frame(), Screen::main().bounds());

    window->addSubview(v);
    EXPECT_EQ(take(), (Log{"c.willAppear", "c.didAppear"}));
    EXPECT_TRUE(c->isVisible());
    ViewController::notifyMemoryWarning();
    // A memory warning unloads only views that are off screen. After removal it unloads this one
    // and logs viewDidUnload, and the next view() call loads it again.
    EXPECT_TRUE(c->isViewLoaded()); // on screen: kept
    v->removeFromSuperview();
    EXPECT_EQ(take(), (Log{"c.willDisappear", "c.didDisappear"}));
    v.reset();
    ViewController::notifyMemoryWarning();
    EXPECT_FALSE(c->isViewLoaded());
    EXPECT_EQ(take(), (Log{"c.viewDidUnload"}));
    c->view();
    EXPECT_EQ(take(), (Log{"c.viewDidLoad"}));
}

TEST_F(ControllerTest, TouchesReachTheControllerThroughItsView)
{
    auto c = make("c");
    window->addSubview(c->view());
    // The subview covers the tap point. The touch must still reach the controller that owns the
    // enclosing view.
    auto image = std::make_shared<View>(Rect(0, 0, 100, 100)); // takes touches but ignores them
    c->view()->addSubview(image);
    // Discards the load and appear entries so that only the touch is logged.
    take();
    tap({50, 50});
    EXPECT_EQ(take(), (Log{"c.touchesEnded"}));
}

TEST_F(ControllerTest, PushAndPopCallTheLifecycleInOrder)
{
    auto root = make("root");
    auto nav = std::make_shared<NavigationController>(root);
    nav->setNavigationBarHidden(true);
    window->addSubview(nav->view());
    window->makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"root.viewDidLoad", "root.willAppear", "root.didAppear"}));
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_EQ(root->view()->frame(), Screen::main().bounds());

    auto lab = make("lab");
    std::weak_ptr<LoggingController> weakLab = lab;
    nav->pushViewController(lab, true);
    // An animated push logs the will-calls and the new controller's load at once. The did-calls
    // wait for the slide to end.
    EXPECT_EQ(take(), (Log{"lab.viewDidLoad", "root.willDisappear", "lab.willAppear"}));
    EXPECT_EQ(lab->navigationController(), nav.get());
    RunLoop::main().runFor(NavigationController::kPushDuration + 0.05);
    EXPECT_EQ(take(), (Log{"root.didDisappear", "lab.didAppear"}));
    EXPECT_EQ(nav->topViewController(), lab.get());
    EXPECT_EQ(root->view()->superview(), nullptr);
    // The navigation bar is hidden, so the pushed view covers (10,10).
    EXPECT_EQ(window->hitTest({10, 10})->viewController(), lab.get());

    lab.reset();
    auto popped = nav->popViewControllerAnimated(true);
    // The test has dropped its own reference, yet the popped controller is returned intact.
    EXPECT_EQ(popped.get(), weakLab.lock().get());
    popped.reset();
    EXPECT_EQ(take(), (Log{"lab.willDisappear", "root.willAppear"}));
    // The navigation controller keeps the popped controller alive until the slide finishes, and
    // only then releases it.
    EXPECT_FALSE(weakLab.expired()); // still sliding away
    RunLoop::main().runFor(NavigationController::kPushDuration + 0.05);
    EXPECT_EQ(take(), (Log{"lab.didDisappear", "root.didAppear"}));
    EXPECT_TRUE(weakLab.expired());
    EXPECT_EQ(nav->topViewController(), root.get());
    // Popping with only the root left returns null and keeps the root on the stack.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr); // the root stays

    // Without animation everything happens at once.
    nav->pushViewController(make("b"), false);
    // Without animation all five calls happen inside the push, in the order will, will, did, did.
    EXPECT_EQ(take(), (Log{"b.viewDidLoad", "root.willDisappear", "b.willAppear", "root.didDisappear", "b.didAppear"}));
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(take(), (Log{"b.willDisappear", "root.willAppear", "b.didDisappear", "root.didAppear"}));
}

TEST_F(ControllerTest, ModalPresentAndDismissFromInsideAButtonAction)
{
    auto scene = make("scene");
    window->addSubview(scene->view());
    take();

    auto shop = make("shop");
    std::weak_ptr<LoggingController> weakShop = shop;
    auto close = Button::buttonWithType(ButtonType::Custom);
    close->setFrame(Rect(10, 10, 60, 60));
    bool closed = false;
    // A raw pointer is used because the test drops `shop` below. The action must not keep the
    // controller alive.
    LoggingController* raw = shop.get();
    close->addTarget(raw, ControlEvent::TouchUpInside, [raw, &closed] {
        raw->dismissModalViewControllerAnimated(false);
        // Still alive while the action runs.
        raw->view()->setTag(7);
        closed = true;
    });
    shop->view()->addSubview(close);
    take();

    scene->presentModalViewController(shop, true);
    shop.reset();
    EXPECT_EQ(scene->modalViewController(), raw);
    EXPECT_EQ(raw->presentingViewController(), scene.get());
    EXPECT_EQ(take(), (Log{"scene.willDisappear", "shop.willAppear"}));
    RunLoop::main().runFor(ViewController::kModalDuration + 0.05);
    EXPECT_EQ(take(), (Log{"scene.didDisappear", "shop.didAppear"}));
    EXPECT_EQ(raw->view()->frame(), Screen::main().bounds());

    // A second presentation while one is up is refused.
    scene->presentModalViewController(make("other"), false);
    EXPECT_EQ(scene->modalViewController(), raw);
    take();

    // (20,20) lies inside the close button's frame, so this fires TouchUpInside.
    tap({20, 20});
    EXPECT_TRUE(closed);
    EXPECT_EQ(scene->modalViewController(), nullptr);
    EXPECT_EQ(take(), (Log{"shop.willDisappear", "scene.willAppear", "shop.didDisappear", "scene.didAppear"}));
    // The dismissed controller is freed only when pending run-loop work runs.
    EXPECT_FALSE(weakShop.expired()); // released once this turn of the loop is over
    RunLoop::main().runPending();
    EXPECT_TRUE(weakShop.expired());
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(ControllerTest, FormSheetOnATabletIsCentredAndLeavesTheSceneShowing)
{
    auto root = make("root");
    auto nav = std::make_shared<NavigationController>(root);
    window->addSubview(nav->view());
    take();
    auto grid = make("grid");
    grid->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    grid->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
    root->presentModalViewController(grid, false);
    // A centred sheet: 114·2 + 540 = 768 and 202·2 + 620 = 1024, which are the default screen's
    // width and height.
    EXPECT_EQ(grid->view()->frame(), Rect(114, 202, 540, 620));
    // No root entries appear, because a form sheet leaves the presenting scene visible.
    EXPECT_EQ(take(), (Log{"grid.viewDidLoad", "grid.willAppear", "grid.didAppear"}));
    // The modal is recorded on the navigation controller even though the root presented it.
    EXPECT_EQ(nav->modalViewController(), grid.get());
    EXPECT_EQ(nav->visibleViewController(), grid.get());
    // Outside the sheet the dimmed veil takes the touch; the scene hears nothing.
    tap({10, 10});
    // A tap outside the sheet reaches neither controller's log.
    EXPECT_TRUE(take().empty());
    grid->dismissModalViewControllerAnimated(true);
    EXPECT_EQ(take(), (Log{"grid.willDisappear"}));
    RunLoop::main().runFor(ViewController::kFlipDuration + 0.05);
    EXPECT_EQ(take(), (Log{"grid.didDisappear"}));
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(window->subviews().size(), 1u);
    // The flip's transform is reset once the dismissal ends.
    EXPECT_EQ(grid->view()->transform(), Transform::identity());
}

TEST_F(ControllerTest, CrossDissolveFadesInAndOutAndLeavesTheViewAsItWas)
{
    auto scene = make("scene");
    window->addSubview(scene->view());
    auto grid = make("grid");
    grid->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    scene->presentModalViewController(grid, true);
    RunLoop::main().runFor(ViewController::kModalDuration / 2);
    // Midway through the fade the alpha lies strictly between 0.2 and 0.8.
    EXPECT_GT(grid->view()->alpha(), 0.2f);
    EXPECT_LT(grid->view()->alpha(), 0.8f);
    RunLoop::main().runFor(ViewController::kModalDuration);
    EXPECT_FLOAT_EQ(grid->view()->alpha(), 1.0f);
    EXPECT_TRUE(grid->isVisible());
    scene->dismissModalViewControllerAnimated(true);
    RunLoop::main().runFor(ViewController::kModalDuration / 2);
    EXPECT_LT(grid->view()->alpha(), 0.8f);
    // While fading out, the view stays in the hierarchy until the animation ends, and then its
    // alpha goes back to 1.
    EXPECT_NE(grid->view()->superview(), nullptr);
    RunLoop::main().runFor(ViewController::kModalDuration);
    EXPECT_EQ(grid->view()->superview(), nullptr);
    EXPECT_FLOAT_EQ(grid->view()->alpha(), 1.0f);
    EXPECT_TRUE(scene->isVisible());
    EXPECT_FALSE(grid->isVisible());
}

TEST_F(ControllerTest, FormSheetOnAPhoneIsFullScreen)
{
    Screen::configure("phone");
    window = std::make_shared<Window>(true);
    window->makeKeyAndVisible();
    auto scene = make("scene");
    window->addSubview(scene->view());
    auto sheet = make("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    scene->presentModalViewController(sheet, false);
    // On a phone screen a form sheet takes the full 320 × 480 bounds and hides the scene.
    EXPECT_EQ(sheet->view()->frame(), Rect(0, 0, 320, 480));
    EXPECT_FALSE(scene->isVisible());
}

} // namespace

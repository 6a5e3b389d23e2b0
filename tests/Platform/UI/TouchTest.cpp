/*
 * Tests the window's touch handling: hit testing past hidden, non-interactive and out-of-bounds
 * views, delivery up the responder chain to a touch owner, touch identity across fingers,
 * exclusive touch, button control events, point conversion and subview order. Input enters either
 * through the window's touchInput contact calls or as SDL finger events passed to handleEvent.
 * RecordingView writes each message it hears into a shared log, so each test compares that log
 * with the exact order of views and phases it expects.
 */
#include "UiFixture.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"

#include <SDL.h>

using namespace platform;

namespace {

// Sits past the views in the responder chain through setTouchOwner, and logs only the began and
// ended phases.
class Owner : public Responder {
public:
    explicit Owner(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    void touchesBegan(const TouchSet&, const TouchEvent&) override { m_log.push_back("owner.began"); }
    void touchesEnded(const TouchSet&, const TouchEvent&) override { m_log.push_back("owner.ended"); }

private:
    // Held by reference, so the log vector must outlive the owner.
    std::vector<std::string>& m_log;
};

// SDL finger positions are fractions of the screen, so a point is divided by 768 and 1024; x 300
// becomes 0.390625, and the window must scale it back to about 300, as the test checks within 0.1.
SDL_Event finger(Uint32 type, SDL_FingerID id, double x, double y)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(x / 768.0);
    e.tfinger.y = static_cast<float>(y / 1024.0);
    return e;
}

using TouchTest = UiFixture;

TEST_F(TouchTest, HitTestingSkipsHiddenAndNonInteractiveViewsAndDeliveryClimbsToTheOwner)
{
    std::vector<std::string> log;
    Owner owner(log);
    // Scene and character forward what they hear, so one touch reaches character, then scene, then
    // the scene's owner.
    auto scene = std::make_shared<RecordingView>(Rect(0, 0, 400, 400), log, "scene", true);
    scene->setTouchOwner(&owner);
    auto character = std::make_shared<RecordingView>(Rect(100, 100, 200, 200), log, "character", true);
    // Same frame as character and added after it, so on top, but skipped while hidden.
    auto hidden = std::make_shared<RecordingView>(Rect(100, 100, 200, 200), log, "hidden");
    hidden->setHidden(true);
    // Glass takes no touches, so neither it nor onGlass is hit, even though both cover character.
    auto glass = std::make_shared<View>(Rect(100, 100, 200, 200));
    glass->setUserInteractionEnabled(false);
    auto onGlass = std::make_shared<RecordingView>(Rect(0, 0, 200, 200), log, "onGlass");
    glass->addSubview(onGlass);
    // A child drawn outside its parent's bounds is not hit there.
    auto overhang = std::make_shared<RecordingView>(Rect(350, 0, 200, 50), log, "overhang");
    scene->addSubview(character);
    scene->addSubview(overhang);
    scene->addSubview(hidden);
    scene->addSubview(glass);
    window->addSubview(scene);

    // Hidden and glass are both above character at this point, and the hit still falls through
    // them.
    EXPECT_EQ(window->hitTest({150, 150}), character.get());
    EXPECT_EQ(window->hitTest({380, 20}), overhang.get());
    // Overhang covers x 450, but that part lies outside the scene, so only the window is hit.
    EXPECT_EQ(window->hitTest({450, 20}), window.get());

    tap({150, 150});
    // Each phase climbs character, scene, owner before the next phase starts.
    EXPECT_EQ(log,
        (std::vector<std::string>{"character.began", "scene.began", "owner.began", "character.ended", "scene.ended",
            "owner.ended"}));
    ASSERT_EQ(character->lastTouches.size(), 1u);
    auto touch = character->lastTouches.front();
    EXPECT_EQ(touch->view(), character);
    // Character's origin is 100,100, so window point 150,150 is 50,50 in it; the scene sits at
    // 0,0, so there the point stays 150,150.
    EXPECT_EQ(touch->locationInView(character.get()), (Point{50, 50}));
    EXPECT_EQ(touch->locationInView(scene.get()), (Point{150, 150}));
    EXPECT_EQ(touch->phase(), TouchPhase::Ended);

    // Views that take no touches in a tree that takes none: the window gets it and nobody hears.
    log.clear();
    // Turning off the scene removes its whole subtree from hit testing, so the window takes the
    // tap and no view or the owner logs it.
    scene->setUserInteractionEnabled(false);
    tap({150, 150});
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchTest, TouchKeepsItsViewWhenTheFingerLeavesIt)
{
    std::vector<std::string> log;
    auto a = std::make_shared<RecordingView>(Rect(0, 0, 100, 100), log, "a");
    auto b = std::make_shared<RecordingView>(Rect(100, 0, 100, 100), log, "b");
    window->addSubview(a);
    window->addSubview(b);
    // The contact moves from a's area into b's, then lifts there; every phase still goes to a, and
    // its location is 150,50, outside a's own bounds.
    window->touchInput().contactDown(1, {50, 50});
    window->touchInput().contactMoved(1, {150, 50});
    window->touchInput().contactUp(1, {150, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"a.began", "a.moved", "a.ended"}));
    EXPECT_EQ(a->lastTouches.front()->locationInView(a.get()), (Point{150, 50}));
}

TEST_F(TouchTest, TwoFingersKeepTwoIdentitiesAndAReusedFingerIdIsANewTouch)
{
    std::vector<std::string> log;
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 768, 1024), log, "v");
    view->setMultipleTouchEnabled(true);
    window->addSubview(view);

    window->handleEvent(finger(SDL_FINGERDOWN, 0, 100, 100));
    auto first = view->lastTouches.at(0);
    window->handleEvent(finger(SDL_FINGERDOWN, 1, 300, 300));
    // The began message for the second finger carries the new touch as its first element, which
    // must be a different object from the first finger's.
    auto second = view->lastTouches.at(0);
    EXPECT_NE(first, second);
    EXPECT_EQ(window->touchInput().activeCount(), 2u);
    EXPECT_NEAR(second->locationInView(view.get()).x, 300, 0.1);

    // Lifting finger 0 ends the first touch and delivers that same object.
    window->handleEvent(finger(SDL_FINGERUP, 0, 100, 100));
    EXPECT_EQ(view->lastTouches.at(0), first);
    EXPECT_EQ(first->phase(), TouchPhase::Ended);
    // Finger id 0 comes down again after ending, and it must produce a new touch rather than
    // reviving the first.
    window->handleEvent(finger(SDL_FINGERDOWN, 0, 120, 120));
    auto reused = view->lastTouches.at(0);
    EXPECT_NE(reused, first);
    EXPECT_NE(reused, second);
    // Motion of finger 1 moves only the second touch; the reused one stays in Began.
    window->handleEvent(finger(SDL_FINGERMOTION, 1, 310, 300));
    EXPECT_EQ(second->phase(), TouchPhase::Moved);
    EXPECT_EQ(reused->phase(), TouchPhase::Began);
}

TEST_F(TouchTest, ViewWithoutMultipleTouchTakesOnlyItsFirstFinger)
{
    std::vector<std::string> log;
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 768, 1024), log, "v");
    window->addSubview(view);
    // Without multiple touch the second contact is not delivered, so only one began and one ended
    // are logged.
    window->touchInput().contactDown(1, {10, 10});
    window->touchInput().contactDown(2, {20, 20});
    window->touchInput().contactUp(2, {20, 20});
    window->touchInput().contactUp(1, {10, 10});
    EXPECT_EQ(log, (std::vector<std::string>{"v.began", "v.ended"}));
}

TEST_F(TouchTest, ExclusiveTouchButtonShutsOutOtherFingers)
{
    std::vector<std::string> log;
    auto scene = std::make_shared<RecordingView>(Rect(0, 0, 768, 1024), log, "scene");
    scene->setMultipleTouchEnabled(true);
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(0, 0, 100, 100));
    button->setExclusiveTouch(true);
    scene->addSubview(button);
    window->addSubview(scene);
    int downs = 0;
    button->addTarget(this, ControlEvent::TouchDown, [&] { ++downs; });

    // The button handles contact 1 and does not forward it, so the scene logs nothing; contact 2
    // on the scene is shut out while the exclusive button holds a touch.
    window->touchInput().contactDown(1, {50, 50});
    window->touchInput().contactDown(2, {500, 500});
    EXPECT_TRUE(log.empty());
    window->touchInput().contactUp(1, {50, 50});
    window->touchInput().contactUp(2, {500, 500});
    // Once both are up, contact 3 begins on the scene; contact 4 then lands on the exclusive
    // button while that touch is active and is refused, so downs stays 1 and the log holds only
    // scene.began.
    window->touchInput().contactDown(3, {500, 500});
    window->touchInput().contactDown(4, {50, 50});
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"scene.began"}));
}

TEST_F(TouchTest, ButtonTouchUpInsideVersusDragThatLeaves)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(100, 100, 80, 40));
    window->addSubview(button);
    std::vector<std::string> events;
    button->addTarget(this, ControlEvent::TouchDown, [&] { events.push_back("down"); });
    button->addTarget(this, ControlEvent::TouchUpInside, [&] { events.push_back("upInside"); });
    button->addTarget(this, ControlEvent::TouchUpOutside, [&] { events.push_back("upOutside"); });

    window->touchInput().contactDown(1, {120, 110});
    EXPECT_TRUE(button->isHighlighted());
    // The button spans 100 to 180 by 100 to 140, so 150,130 is still inside.
    window->touchInput().contactMoved(1, {150, 130});
    window->touchInput().contactUp(1, {150, 130});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));

    events.clear();
    window->touchInput().contactDown(1, {120, 110});
    // Leaving the frame clears the highlight, and lifting out there fires upOutside.
    window->touchInput().contactMoved(1, {300, 300});
    EXPECT_FALSE(button->isHighlighted());
    window->touchInput().contactUp(1, {300, 300});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "upOutside"}));

    // Out and back in again still counts.
    events.clear();
    window->touchInput().contactDown(1, {120, 110});
    window->touchInput().contactMoved(1, {300, 300});
    // Coming back inside before lifting makes the release count as upInside.
    window->touchInput().contactMoved(1, {110, 105});
    window->touchInput().contactUp(1, {110, 105});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));

    // Disabled: no actions, and the touch passes to what lies beneath.
    events.clear();
    button->setEnabled(false);
    tap({120, 110});
    EXPECT_TRUE(events.empty());
    // A disabled button is not hit, and nothing else in this window covers that point, so the
    // window is.
    EXPECT_EQ(window->hitTest({120, 110}), window.get());

    // Removing the target stops its actions.
    button->setEnabled(true);
    // All three actions were added with this as target, so one call removes every one of them.
    button->removeTarget(this);
    tap({120, 110});
    EXPECT_TRUE(events.empty());
}

TEST_F(TouchTest, ButtonActionMayRemoveTheButtonItself)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(0, 0, 50, 50));
    window->addSubview(button);
    std::weak_ptr<Button> weak = button;
    bool ran = false;
    button->addTarget(this, ControlEvent::TouchUpInside, [&] {
        weak.lock()->removeFromSuperview();
        ran = true;
    });
    // The test drops its own reference, so removing the button from its superview inside the
    // action releases it; weak.expired afterwards shows that nothing else kept it alive.
    button.reset();
    tap({10, 10});
    EXPECT_TRUE(ran);
    EXPECT_TRUE(weak.expired());
}

TEST_F(TouchTest, PointConversionThroughNestedViewsWithBoundsOrigin)
{
    auto outer = std::make_shared<View>(Rect(10, 20, 300, 300));
    auto inner = std::make_shared<View>(Rect(5, 5, 100, 100));
    outer->addSubview(inner);
    window->addSubview(outer);
    // Inner's 1,1 plus its origin 5,5 plus outer's 10,20 gives 16,26.
    EXPECT_EQ(inner->convertPointToView({1, 1}, nullptr), (Point{16, 26}));
    EXPECT_EQ(inner->convertPointToView({1, 1}, outer.get()), (Point{6, 6}));
    EXPECT_EQ(outer->convertPointFromView({1, 1}, inner.get()), (Point{6, 6}));
    // A bounds origin of 0,50 shifts outer's content up by 50: inner's 0,0 becomes 0+5+10 and
    // 0+5+20-50, that is 15,-25.
    outer->setBounds(Rect(0, 50, 300, 300));
    EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), (Point{15, -25}));
    // Window 15,30 is 5,10 in outer's frame, or 5,60 after the bounds origin, inside inner's
    // 5..105; window 15,100 becomes 5,130, below inner, so outer is hit.
    EXPECT_EQ(window->hitTest({15, 30}), inner.get());
    EXPECT_EQ(window->hitTest({15, 100}), outer.get());
}

TEST_F(TouchTest, SubviewOrderingControlsWhatIsHit)
{
    auto a = std::make_shared<View>(Rect(0, 0, 100, 100));
    auto b = std::make_shared<View>(Rect(0, 0, 100, 100));
    window->addSubview(a);
    window->addSubview(b);
    // The subview added last is on top and is hit first.
    EXPECT_EQ(window->hitTest({5, 5}), b.get());
    window->bringSubviewToFront(a.get());
    EXPECT_EQ(window->hitTest({5, 5}), a.get());
    window->sendSubviewToBack(a.get());
    EXPECT_EQ(window->hitTest({5, 5}), b.get());
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    // With b gone, nothing covers a, so the point hits a again.
    EXPECT_EQ(window->hitTest({5, 5}), a.get());
    a->setTag(42);
    EXPECT_EQ(window->viewWithTag(42), a.get());
}

} // namespace

/*
 * Checks alerts and action sheets by tapping them through the fixture's window and comparing the
 * delegate calls that a shared Recorder logs, in order. Each test builds its dialogs and shows
 * them. It then taps a button's centre, converted into window coordinates, or taps a spot beside
 * the dialog. The tests cover an alert that keeps itself alive after its last owner lets go, and
 * alerts that queue behind one another. They also cover a tablet sheet that cancels with -1 on an
 * outside tap, a phone sheet that ignores that tap, and an alert that stays above later sheets and
 * presented screens.
 */
#include "UiFixture.h"

#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ViewController.h"

using namespace platform;

namespace {

// Turns each delegate callback into one short string, naming alerts by their tag, so a test can
// check the whole order of clicked and dismissed calls with a single vector comparison. Sheets log
// no tag, so the calls of two sheets would read alike.
struct Recorder : AlertViewDelegate, ActionSheetDelegate {
    std::vector<std::string> calls;
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override
    {
        calls.push_back("alert" + std::to_string(a.tag()) + ".clicked" + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(AlertView& a, int i) override
    {
        calls.push_back("alert" + std::to_string(a.tag()) + ".dismissed" + std::to_string(i));
    }
    void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override
    {
        calls.push_back("sheet.clicked" + std::to_string(i));
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int i) override
    {
        calls.push_back("sheet.dismissed" + std::to_string(i));
    }
};

class DialogTest : public UiFixture {
protected:
    // Taps a button where a finger would: the centre of its bounds, converted into window
    // coordinates. ASSERT_TRUE returns from this helper only, so a null button ends the helper and
    // the calling test carries on.
    void tapButton(const std::shared_ptr<Button>& button)
    {
        ASSERT_TRUE(button);
        Point centre = button->convertPointToWindow(button->bounds().center());
        tap(centre);
    }
    // Shared by every dialog in a test; tests clear its calls before starting another round.
    Recorder recorder;
};

TEST_F(DialogTest, AlertTellsItsDelegateTheIndexOfTheButtonPressed)
{
    std::vector<std::string> sceneTouches;
    // A full-window view that logs its touches, to show whether taps get past the modal alert.
    auto scene = std::make_shared<RecordingView>(window->bounds(), sceneTouches, "scene");
    window->addSubview(scene);

    // The cancel title takes index 0 and the other titles follow in order, which makes three
    // buttons, with "Later" at index 2.
    auto alert = std::make_shared<AlertView>("Subscribe?", "Get news by mail", &recorder, "No",
        std::vector<std::string>{"Yes", "Later"});
    alert->setTag(766);
    EXPECT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "Later");
    // Only a weak reference is kept once the strong one is dropped. The visible alert must keep
    // itself alive until it is dismissed, and expired below checks that it then goes away.
    std::weak_ptr<AlertView> weak = alert;
    alert->show();
    alert.reset();
    ASSERT_TRUE(AlertView::visibleAlert());
    EXPECT_TRUE(weak.lock()->isVisible());

    // The alert is modal: a tap beside it reaches nothing below.
    tap({5, 5});
    EXPECT_TRUE(sceneTouches.empty());
    EXPECT_TRUE(recorder.calls.empty());

    tapButton(weak.lock()->buttonViewAtIndex(2));
    // Clicked comes before dismissed, and both carry the index of the tapped button.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"alert766.clicked2", "alert766.dismissed2"}));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    tap({5, 5});
    // The earlier tap at the same spot left nothing in the log, so both entries come from this one
    // tap now that the alert is gone.
    EXPECT_EQ(sceneTouches.size(), 2u);

    recorder.calls.clear();
    // An empty title and only a cancel button, which is therefore index 0.
    auto ok = std::make_shared<AlertView>("", "Plug in your microphone...", &recorder, "OK");
    ok->setTag(33);
    ok->show();
    tapButton(ok->buttonViewAtIndex(0));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"alert33.clicked0", "alert33.dismissed0"}));
}

TEST_F(DialogTest, AlertsWaitTheirTurnAndWorkWithoutADelegate)
{
    // No delegate: the first alert must still be dismissed by its tap without any calls being
    // logged.
    auto first = std::make_shared<AlertView>("One", "", nullptr, "OK");
    auto second = std::make_shared<AlertView>("Two", "", &recorder, "OK", std::vector<std::string>{"Again"});
    second->setTag(2);
    first->show();
    // Shown while another alert is up, the second waits and becomes visible only when the first is
    // dismissed.
    second->show();
    EXPECT_EQ(AlertView::visibleAlert(), first);
    EXPECT_FALSE(second->isVisible());
    tapButton(first->buttonViewAtIndex(0));
    EXPECT_EQ(AlertView::visibleAlert(), second);
    // Two buttons side by side: cancel on the left.
    EXPECT_LT(second->buttonViewAtIndex(0)->convertPointToWindow({0, 0}).x,
        second->buttonViewAtIndex(1)->convertPointToWindow({0, 0}).x);
    // A dismissal from code, without animation, reports only the dismissal with the index passed
    // in; no click is logged.
    second->dismissWithClickedButtonIndex(1, false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"alert2.dismissed1"}));
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(DialogTest, TabletActionSheetClosedByATapOutsideGivesMinusOne)
{
    auto scene = std::make_shared<View>(window->bounds());
    window->addSubview(scene);
    // An empty title and four buttons, with no cancel index set.
    auto sheet = std::make_shared<ActionSheet>("", &recorder);
    for (const char* t : {"Play", "Save to Photos", "Send via E-Mail", "Close"})
        sheet->addButtonWithTitle(t);
    std::weak_ptr<ActionSheet> weak = sheet;
    // Showing the sheet must keep it alive after the test drops its own reference, as the weak
    // pointer checks.
    sheet->showInView(scene.get());
    sheet.reset();
    ASSERT_FALSE(weak.expired());
    auto panel = weak.lock()->panelView();
    // Centred in the view.
    Point c = panel->convertPointToWindow(panel->bounds().center());
    // 384 and 512 are half of the 768 by 1024 window that this fixture gives.
    EXPECT_NEAR(c.x, 384, 1);
    EXPECT_NEAR(c.y, 512, 1);
    // A tap on the sheet's own background is not outside.
    tap(panel->convertPointToWindow({3, 3}));
    EXPECT_TRUE(recorder.calls.empty());
    // A tap outside the panel closes the sheet as a cancel, and both callbacks get -1.
    tap({20, 20});
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"sheet.clicked-1", "sheet.dismissed-1"}));
    EXPECT_TRUE(weak.expired());

    recorder.calls.clear();
    // The second sheet is held strongly, so isVisible can still be read after the tap dismisses
    // it.
    sheet = std::make_shared<ActionSheet>("", &recorder);
    sheet->addButtonWithTitle("Play");
    sheet->addButtonWithTitle("Close");
    sheet->showInView(scene.get());
    tapButton(sheet->buttonViewAtIndex(1));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"sheet.clicked1", "sheet.dismissed1"}));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(DialogTest, PhoneActionSheetIgnoresOutsideTapsAndShowsCancelLast)
{
    // The screen is switched first and a new window is built, so the window takes the phone size;
    // the panel is then expected to sit on the bottom edge at 480.
    Screen::configure("phone");
    window = std::make_shared<Window>(true);
    window->makeKeyAndVisible();
    auto scene = std::make_shared<View>(window->bounds());
    window->addSubview(scene);
    auto sheet = std::make_shared<ActionSheet>("", &recorder);
    sheet->setActionSheetStyle(ActionSheetStyle::BlackOpaque);
    for (const char* t : {"Play", "Send via E-Mail", "Close"})
        sheet->addButtonWithTitle(t);
    // Index 2 is made the cancel button, which the phone layout must place below the other
    // buttons.
    sheet->setCancelButtonIndex(2);
    sheet->showInView(scene.get());
    auto panel = sheet->panelView();
    EXPECT_NEAR(panel->frame().maxY(), 480, 0.01);
    EXPECT_GT(sheet->buttonViewAtIndex(2)->frame().minY(), sheet->buttonViewAtIndex(1)->frame().minY());
    // On the phone, the outside tap that cancels on a tablet changes nothing.
    tap({20, 20});
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(sheet->isVisible());
    tapButton(sheet->buttonViewAtIndex(2));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"sheet.clicked2", "sheet.dismissed2"}));
}

} // namespace

namespace {

// An alert stays on top: a sheet, or a screen presented, while it shows comes up below it, and the alert's
// buttons still take the taps.
TEST_F(DialogTest, WhatComesUpWhileAnAlertShowsStaysBelowIt)
{
    auto scene = std::make_shared<View>(window->bounds());
    window->addSubview(scene);
    // The alert is shown before the sheet and the presented screen, which must then come up
    // beneath it.
    auto alert = std::make_shared<AlertView>("Error", "The store's review page is not set up.", &recorder, "OK");
    alert->show();
    auto sheet = std::make_shared<ActionSheet>("", &recorder);
    for (const char* t : {"Play", "Save to Photos", "Send via E-Mail", "Close"})
        sheet->addButtonWithTitle(t);
    sheet->showInView(scene.get());
    auto presenter = std::make_shared<ViewController>();
    presenter->setView(scene);
    auto screen = std::make_shared<ViewController>();
    screen->setView(std::make_shared<View>(window->bounds()));
    screen->view()->setBackgroundColor(Color::white());
    presenter->presentModalViewController(screen, false);
    std::shared_ptr<Button> ok = alert->buttonViewAtIndex(0);
    ASSERT_TRUE(ok);
    Point centre = ok->convertPointToWindow(ok->bounds().center());
    // Hit testing at the OK button's centre must find the button itself, not the sheet or the
    // white screen laid over the scene.
    EXPECT_EQ(window->hitTest(centre), ok.get());
    // The topmost of the window's views is the alert's.
    const View* top = window->subviews().back().get();
    EXPECT_TRUE(top == ok.get() || ok->isDescendantOf(top));
    tapButton(ok);
    // No tag was set, so the log reads tag 0.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"alert0.clicked0", "alert0.dismissed0"}));
    // Takes down the presented screen and the sheet without animation, after the checks, so that
    // the sheet's own dismissal does not enter the compared log.
    presenter->dismissModalViewControllerAnimated(false);
    sheet->dismissWithClickedButtonIndex(3, false);
}

// An alert is opaque: its panel looks the same whatever lies behind it.
TEST_F(DialogTest, AnAlertHidesWhatLiesBehindIt)
{
    auto backdrop = std::make_shared<View>(Rect(0, 0, 768, 1024));
    window->addSubview(backdrop);
    auto alert = std::make_shared<AlertView>("Subscribe?", "Subscribe to the newsletter?", nullptr, "NO",
        std::vector<std::string>{"YES"});
    alert->show();
    std::shared_ptr<Button> button = alert->buttonViewAtIndex(0);
    ASSERT_TRUE(button && button->superview());
    // The panel is taken as the button's parent view.
    const View* panel = button->superview();
    Point from = panel->convertPointToWindow({0, 0});
    Point to = panel->convertPointToWindow({panel->bounds().width(), panel->bounds().height()});
    std::vector<std::shared_ptr<Image>> shots;
    // One snapshot is taken over each of three far-apart backdrop colours. A pixel inside the
    // panel that changes between the snapshots lets the backdrop show through.
    for (Color colour : {Color::white(), Color::rgba8(255, 0, 0), Color::black()}) {
        backdrop->setBackgroundColor(colour);
        shots.push_back(window->snapshot());
    }
    // The scan stays 12 points inside the panel's edges.
    int seeThrough = 0;
    // Inside the panel, clear of its rounded corners.
    for (int y = int(from.y) + 12; y < int(to.y) - 12; ++y)
        for (int x = int(from.x) + 12; x < int(to.x) - 12; ++x)
            seeThrough += shots[0]->pixelAt(x, y) != shots[1]->pixelAt(x, y)
                || shots[0]->pixelAt(x, y) != shots[2]->pixelAt(x, y);
    EXPECT_EQ(seeThrough, 0);
    alert->dismissWithClickedButtonIndex(0, false);
}

} // namespace

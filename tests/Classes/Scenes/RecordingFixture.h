/*
 * Builds the recording tests on top of the scene fixture. RecordingScene counts the recording
 * start and stop hooks and the share-close calls, reports reachability from a flag, installs a
 * replay animation over the shared recording, and barks on any character touch. RecordingTest
 * writes eight single-colour 2x2 button images into the bundle and notes the event log's length.
 * startRecordingScene then configures the device kind, starts the scene and puts its view in a key
 * window. Helpers drive the record button and the action sheet through control events and read
 * back the button image, sheet titles and new log events. TearDown waits out a conversion and
 * dismisses alerts and sheets before releasing the scene and its window.
 */
#pragma once

// A scene with a replay animation and a tap that barks, shown in a window (where the share sheet
// appears), with the record button's four images in its bundle.

#include "SceneFixture.h"

#include "Support/EventLog.h"

#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"

namespace scenes {

class RecordingScene : public TestScene {
public:
    // Incremented by the start and stop recording overrides below, so tests can count how often
    // the base asked for each.
    int characterStarts = 0;
    int characterStops = 0;
    // Returned as-is by hasInternetReachability; a test sets it false to make the scene see no
    // connection.
    bool reachable = true;
    int closes = 0;
    using MimbletViewController::processBufferedAnimationRecording;

    void shareMainViewDidClose() override
    {
        closes += 1;
        // The count is added before forwarding, so the base's own close handling still runs.
        MimbletViewController::shareMainViewDidClose();
    }

protected:
    void loadCharacterAnimations() override
    {
        TestScene::loadCharacterAnimations();
        // Added after the base character, so the replay plays back the AnimRecording singleton
        // that the recording fills.
        setRecAnimation(std::make_shared<RecordingAnimation>(AnimRecording::sharedRecording()));
    }
    // Any touch, whatever its point, plays bark, so recordABark's touch always puts a bark into
    // the recording.
    void processCharacterTouchWithPoint(platform::Point) override { playAnimation(bark); }
    void startCharacterAnimationRecording() override { characterStarts += 1; }
    void stopCharacterAnimationRecording() override { characterStops += 1; }
    bool hasInternetReachability() const override { return reachable; }
};

class RecordingTest : public SceneTest {
protected:
    // Four -120 names, then four plain ones; SetUp fills file i with 10*(i+1), so
    // RecButton2-120.png at i=2 holds 30 and RecButton3.png at i=7 holds 80.
    static constexpr const char* kImages[] = {"RecButton0-120.png", "RecButton1-120.png", "RecButton2-120.png",
        "RecButton3-120.png", "RecButton0.png", "RecButton1.png", "RecButton2.png", "RecButton3.png"};

    void SetUp() override
    {
        SceneTest::SetUp();
        // Each button image is told apart by its colour.
        for (size_t i = 0; i < std::size(kImages); ++i) {
            // All 16 bytes (2x2 pixels, 4 channels), alpha included, hold the same value.
            std::vector<uint8_t> rgba(2 * 2 * 4, uint8_t(10 * (i + 1)));
            ASSERT_TRUE(platform::Image(2, 2, rgba).writePng((bundle / kImages[i]).string()));
        }
        // Cleared after writing, so Image::named loads these files and not images of the same
        // names cached by an earlier test.
        platform::Image::clearNamedCache();
        // newEvents starts from this index, so events logged before the test are skipped.
        eventsBefore = readEventLog().size();
    }

    void TearDown() override
    {
        // A share screen's conversion ends here, not in a later test.
        if (std::shared_ptr<ShareMainView> screen = made ? made->shareMainView() : nullptr) {
            // Runs the main loop until the conversion stops or the 120 limit passes, then unhooks
            // the delegate before the dialog is cancelled and the scene released.
            RunLoop::main().runUntil([&screen] { return !screen->isConverting(); }, 120);
            screen->setDelegate(nullptr);
            screen->cancelModalDialog();
        }
        // Loops until visibleAlert returns null, so every stacked alert is dismissed without
        // animation.
        while (std::shared_ptr<platform::AlertView> alert = platform::AlertView::visibleAlert())
            alert->dismissWithClickedButtonIndex(0, false);
        // Index -1 is the same value tapOutsideSheet passes, so no titled button is chosen.
        if (made && made->actionSheet())
            made->actionSheet()->dismissWithClickedButtonIndex(-1, false);
        // made and the base's scene point at the same RecordingScene; both are dropped, then the
        // window holding its view, before the base tear-down deletes the bundle.
        made.reset();
        scene.reset();
        window.reset();
        SceneTest::TearDown();
    }

    void startRecordingScene(const char* device = "tablet")
    {
        // Configured before the scene is created, so its view is built for this device kind.
        platform::Screen::configure(device);
        made = MimbletViewController::create<RecordingScene>();
        // Lets idle steps play blink or yawn; recordABark turns this off so only the bark is
        // recorded.
        made->idleAnimations = true;
        // start stores made as the fixture's scene, marks a launch by URL and loads the view at
        // once.
        start(made);
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        window->addSubview(scene->view());
    }

    // Sends touch-up-inside as a finger would; in recordABark the first call starts a recording
    // and the second stops it.
    void tapRecord() { made->recordVideoButton()->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside); }

    // Records three seconds with a bark in the middle and stops: the sheet shows.
    void recordABark()
    {
        made->idleAnimations = false;
        tapRecord();
        // Timeline on the run loop: record at 0 s, bark at 1 s, stop at 3 s.
        platform::RunLoop::main().runFor(1.0);
        scene->processTouchWithPoint({300, 500});
        platform::RunLoop::main().runFor(2.0);
        tapRecord();
    }

    // The name of the record button's image, among the eight.
    std::string recImage() const
    {
        // Matches by pointer against the named-image cache, which SetUp cleared so each name maps
        // to one of these files.
        std::shared_ptr<platform::Image> shown = made->recordVideoButton()->backgroundImageForState(
            platform::ControlStateNormal);
        for (const char* name : kImages)
            if (shown && shown == platform::Image::named(name))
                return name;
        // Returned when the button has no image or one not among kImages.
        return "?";
    }

    std::vector<std::string> sheetTitles() const
    {
        std::vector<std::string> titles;
        // No sheet gives an empty list rather than a failure.
        if (std::shared_ptr<platform::ActionSheet> sheet = made->actionSheet())
            for (int i = 0; i < sheet->numberOfButtons(); ++i)
                titles.push_back(sheet->buttonTitleAtIndex(i));
        return titles;
    }

    // Taps the sheet's button of that title, as a finger would.
    void tapSheet(const std::string& title)
    {
        std::shared_ptr<platform::ActionSheet> sheet = made->actionSheet();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(sheet) << "no sheet for " << title;
        for (int i = 0; i < sheet->numberOfButtons(); ++i) {
            if (sheet->buttonTitleAtIndex(i) == title) {
                ASSERT_TRUE(sheet->buttonViewAtIndex(i));
                // Fired through the button's view, so the sheet's own tap handling runs.
                sheet->buttonViewAtIndex(i)->sendActionsForControlEvent(platform::ControlEvent::TouchUpInside);
                return;
            }
        }
        // Reached only when no title matched exactly.
        FAIL() << "the sheet has no " << title;
    }

    // A tap outside the tablet's sheet.
    void tapOutsideSheet()
    {
        std::shared_ptr<platform::ActionSheet> sheet = made->actionSheet();
        ASSERT_TRUE(sheet);
        // The scene is told of index -1 first; then the sheet is dismissed with animation, unlike
        // the TearDown dismissal.
        made->actionSheetClickedButtonAtIndex(*sheet, -1);
        sheet->dismissWithClickedButtonIndex(-1, true);
    }

    std::vector<LoggedEvent> newEvents() const
    {
        std::vector<LoggedEvent> all = readEventLog();
        // The min keeps the start inside a log shorter than at SetUp: with eventsBefore 5 and 3
        // entries it starts at 3 and returns nothing.
        return std::vector<LoggedEvent>(all.begin() + std::ptrdiff_t(std::min(eventsBefore, all.size())), all.end());
    }
    // Keeps only events with exactly this name, in log order.
    std::vector<LoggedEvent> newEvents(const std::string& name) const
    {
        std::vector<LoggedEvent> named;
        for (const LoggedEvent& e : newEvents())
            if (e.event == name)
                named.push_back(e);
        return named;
    }

    static void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }

    // The same object as the base's scene, kept with its RecordingScene type so tests reach its
    // counters.
    std::shared_ptr<RecordingScene> made;
    std::shared_ptr<platform::Window> window;
    size_t eventsBefore = 0;
};

} // namespace scenes

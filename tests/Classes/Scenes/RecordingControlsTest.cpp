#include "RecordingFixture.h"

#include "Platform/Audio/AudioCallFaults.h"

#include "Classes/Engine/SpokenUtterance.h"

#include <algorithm>

namespace scenes {
namespace {

// A recording in a quiet room: the button blinks between its two images every 0.5 s from the first
// image on, the countdown shows 10 to 0 in the last ten seconds, and the tick at 45 s stops the
// recording into the share sheet with the idle image back.
TEST_F(RecordingTest, ARecordingBlinksCountsDownAndStopsAtFortyFiveSeconds)
{
    startRecordingScene();
    EXPECT_EQ(recImage(), "RecButton1-120.png");
    tapRecord();
    AnimRecording& recording = AnimRecording::sharedRecording();
    ASSERT_TRUE(recording.isRecording());
    EXPECT_EQ(made->characterStarts, 1);
    EXPECT_TRUE(made->isRecordingTickRunning());
    EXPECT_EQ(made->recButtonAnimImageIndex(), 0);
    EXPECT_EQ(recImage(), "RecButton0-120.png");

    std::vector<std::string> images;
    std::vector<std::pair<double, std::string>> countdown;
    while (recording.isRecording() && recording.recordingTime() < 50) {
        RunLoop::main().runFor(0.5);
        images.push_back(recImage());
        std::string text = made->countDownLabel()->text();
        if (!text.empty())
            countdown.emplace_back(recording.recordingTime(), text);
    }
    EXPECT_FALSE(recording.isRecording());
    EXPECT_FALSE(made->isRecordingTickRunning());
    EXPECT_NEAR(recording.recordingTime(), 45.0, 1e-6);
    ASSERT_EQ(images.size(), 90u);
    for (size_t i = 0; i + 1 < images.size(); ++i)
        EXPECT_EQ(images[i], i % 2 == 0 ? "RecButton2-120.png" : "RecButton0-120.png") << "tick " << i;
    EXPECT_EQ(images.back(), "RecButton1-120.png") << "the stop shows the idle image";

    ASSERT_EQ(countdown.size(), 20u);
    for (size_t i = 0; i < countdown.size(); ++i) {
        EXPECT_NEAR(countdown[i].first, 35.0 + 0.5 * double(i), 1e-6);
        EXPECT_EQ(countdown[i].second, std::to_string(int(std::floor(10 - 0.5 * double(i)))));
    }
    EXPECT_EQ(made->countDownLabel()->text(), "");

    EXPECT_EQ(made->characterStops, 1);
    EXPECT_TRUE(made->animationsPaused());
    EXPECT_TRUE(made->actionSheet());
    EXPECT_TRUE(made->recordVideoButton()->isHidden()) << "the sheet hides the controls";
    EXPECT_EQ(newEvents("VideoRecording"), (std::vector<LoggedEvent>{{0, "VideoRecording", {{"duration", "45-50"}}}}));
    EXPECT_FALSE(recording.imagePaths().empty());
}

// The duration event gives the recording's 5-second bucket; a recording without time logs none.
TEST_F(RecordingTest, TheDurationEventGivesTheFiveSecondBucket)
{
    startRecordingScene();
    const std::pair<double, const char*> rows[] = {{0.0, nullptr}, {4.99, "0-5"}, {5.0, "5-10"}, {12.7, "10-15"}};
    for (auto [seconds, bucket] : rows) {
        SCOPED_TRACE(seconds);
        size_t before = newEvents("VideoRecording").size();
        made->startAnimationRecording();
        RunLoop::main().runFor(seconds);
        made->stopAnimationRecording(false);
        std::vector<LoggedEvent> events = newEvents("VideoRecording");
        if (!bucket) {
            EXPECT_EQ(events.size(), before);
        } else {
            ASSERT_EQ(events.size(), before + 1);
            EXPECT_EQ(events.back().args, (std::map<std::string, std::string>{{"duration", bucket}}));
        }
        EXPECT_FALSE(made->actionSheet()) << "stopped without the sheet";
        made->resumeAfterShareView();
    }
}

// Record, speak, touch: the listening spans are left out of the recording clock, so the recording
// runs past 45 s of wall time; it still counts down from 10 and stops at 45 s of recording into the
// sheet, with the character's reply and its bark in the recording.
TEST_F(RecordingTest, RecordSpeakTouchAndTheStopAtFortyFiveSeconds)
{
    std::string error;
    spoken::Utterance u = spoken::make(bundle / "speech", "Hello my little friend how are you", 50, error, 0.4, 1.0,
        2.0);
    ASSERT_TRUE(error.empty()) << error;
    device->addCaptureSamples(u.stream);
    startRecordingScene();
    double t0 = now();
    tapRecord();
    AnimRecording& recording = AnimRecording::sharedRecording();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->talkAnimation()); }, 15));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder().IsRunning(); }, 15));
    scene->processTouchWithPoint({300, 500});
    EXPECT_TRUE(current(scene->bark));

    std::vector<std::string> countdown;
    while (recording.isRecording() && now() - t0 < 80) {
        RunLoop::main().runFor(0.5);
        std::string text = made->countDownLabel()->text();
        if (!text.empty() && (countdown.empty() || countdown.back() != text))
            countdown.push_back(text);
    }
    ASSERT_FALSE(recording.isRecording());
    EXPECT_GT(now() - t0, 45.5) << "listening did not count";
    EXPECT_GE(recording.recordingTime(), 45.0);
    EXPECT_LT(recording.recordingTime(), 45.5);
    // Listening shifted the ticks off whole seconds: "10" shows only on a tick at exactly 35 s.
    ASSERT_GE(countdown.size(), 10u);
    int first = std::stoi(countdown.front());
    EXPECT_TRUE(first == 10 || first == 9) << first;
    for (size_t i = 0; i < countdown.size(); ++i)
        EXPECT_EQ(countdown[i], std::to_string(first - int(i)));
    EXPECT_EQ(countdown.back(), "0");
    EXPECT_TRUE(made->actionSheet());

    auto hasFolder = [&](const char* folder) {
        return std::any_of(recording.imagePaths().begin(), recording.imagePaths().end(),
            [&](const AnimLayeredImage& frame) { return frame.baseImagePath().find(folder) != std::string::npos; });
    };
    EXPECT_TRUE(hasFolder("/talk/"));
    EXPECT_TRUE(hasFolder("/bark/"));
    EXPECT_GT(recording.currentAudioFrame(), int32_t(barkSound.size()));
}

// A stop while the character listens still records its answer: the processed voice where listening
// began, then the answer's mouth frames 0.1 s apart, ending on closed mouths.
TEST_F(RecordingTest, AStopWhileListeningRecordsTheAnswer)
{
    std::string error;
    spoken::Utterance u = spoken::make(bundle / "speech", "Good morning to you", 50, error, 0.4, 1.0, 4.0);
    ASSERT_TRUE(error.empty()) << error;
    device->addCaptureSamples(u.stream);
    startRecordingScene();
    made->idleAnimations = false;
    tapRecord();
    AnimRecording& recording = AnimRecording::sharedRecording();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return current(scene->listeningAnim()); }, 10));
    RunLoop::main().runFor(double(u.voiceEnd - u.voiceStart) / kRate);
    ASSERT_TRUE(current(scene->listeningAnim())) << "the answer is not ready yet";
    tapRecord();
    EXPECT_FALSE(recording.isRecording());
    EXPECT_TRUE(made->actionSheet());

    int32_t mark = recording.startListeningAudioFrame();
    ASSERT_GE(mark, 0);
    std::vector<int16_t> reply = readReply();
    ASSERT_GT(reply.size(), size_t(kRate) / 2);
    ASSERT_GE(recording.currentAudioFrame(), mark + int32_t(reply.size()));
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), recording.audioBuffer() + mark))
        << "the processed voice lies at the listening mark";

    const std::vector<AnimLayeredImage>& frames = recording.imagePaths();
    ASSERT_GE(frames.size(), 3u);
    for (size_t i = frames.size() - 3; i < frames.size(); ++i)
        EXPECT_NE(frames[i].baseImagePath().find("/talk/talk_0000"), std::string::npos) << frames[i].baseImagePath();
    size_t talkFrames = size_t(std::count_if(frames.begin(), frames.end(),
        [](const AnimLayeredImage& frame) { return frame.baseImagePath().find("/talk/") != std::string::npos; }));
    int32_t bins = std::max(processor().binsUsed() - 4, 1);
    EXPECT_GE(talkFrames, size_t(bins) + 2);
}

// The recorded performance replays in step with its sound, with the button showing the replay image
// at the corner and the other controls hidden; its end brings the sheet back and the button home.
TEST_F(RecordingTest, AReplayPlaysTheRecordingAndEndsInTheSheet)
{
    startRecordingScene();
    recordABark();
    ASSERT_TRUE(made->actionSheet());
    device->clearPlayedSamples();

    tapSheet("Play");
    EXPECT_EQ(newEvents("ShareMenuClicked").back().args, (std::map<std::string, std::string>{{"video", "play"}}));
    EXPECT_TRUE(made->isAnimationsReplayInProgress());
    EXPECT_TRUE(current(scene->recAnimation()));
    EXPECT_FALSE(made->actionSheet());
    EXPECT_EQ(recImage(), "RecButton3-120.png");
    EXPECT_FALSE(made->recordVideoButton()->isHidden());
    EXPECT_EQ(made->recordVideoButton()->frame(), platform::Rect(0, 0, 120, 120));
    EXPECT_TRUE(made->aboutButton()->isHidden());
    EXPECT_TRUE(platform::Application::shared() == nullptr || platform::Application::shared()->isIdleTimerDisabled());
    EXPECT_TRUE(player().WasQueueStarted()) << player().IsRunning();

    std::vector<int> folders;
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            folders.push_back(shown().folder);
            return !made->isAnimationsReplayInProgress();
        },
        10));
    EXPECT_NE(std::find(folders.begin(), folders.end(), int(kBark)), folders.end()) << "the recorded bark replays";
    const std::vector<int16_t>& played = device->playedSamples();
    EXPECT_NE(std::search(played.begin(), played.end(), barkSound.begin(), barkSound.begin() + 2000), played.end())
        << "with the recorded sound";
    EXPECT_TRUE(made->actionSheet());
    EXPECT_EQ(recImage(), "RecButton1-120.png");
    EXPECT_EQ(made->recordVideoButton()->frame(), platform::Rect(0, 100, 120, 120));
    EXPECT_TRUE(made->animationsPaused());
}

// A replay whose sound cannot play (no output) starts its frames at once instead of holding the first one.
TEST_F(RecordingTest, AReplayWithoutSoundStartsAtOnce)
{
    startRecordingScene();
    recordABark();
    platform::AudioCallFaults::set(platform::AudioCallFaults::Call::OutputStart, platform::AudioError::kNoDevice);
    tapSheet("Play");
    ASSERT_TRUE(made->isAnimationsReplayInProgress());
    EXPECT_FALSE(player().WasQueueStarted());
    EXPECT_FALSE(scene->recAnimation()->waitingForSoundSync());
    RunLoop::main().runFor(0.35);
    EXPECT_EQ(scene->recAnimation()->animationFrameCount(), 4) << "one frame every 0.1 s from the start";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !made->isAnimationsReplayInProgress(); }, 10));
    EXPECT_TRUE(made->actionSheet());
    platform::AudioCallFaults::clear();
}

// The record button during a replay ends it into the sheet; resigning active ends it likewise.
TEST_F(RecordingTest, TheButtonOrResigningEndsAReplayIntoTheSheet)
{
    startRecordingScene();
    tapRecord();
    RunLoop::main().runFor(5.0);
    tapRecord();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "button" : "resign");
        tapSheet("Play");
        RunLoop::main().runFor(1.0);
        ASSERT_TRUE(made->isAnimationsReplayInProgress());
        ASSERT_FALSE(scene->recAnimation()->animationPaused());
        if (way == 0)
            tapRecord();
        else
            post(platform::Application::kWillResignActiveNotification);
        EXPECT_FALSE(made->isAnimationsReplayInProgress());
        EXPECT_TRUE(scene->recAnimation()->animationPaused());
        EXPECT_FALSE(player().IsRunning());
        EXPECT_TRUE(made->actionSheet());
        EXPECT_EQ(recImage(), "RecButton1-120.png");
        EXPECT_FALSE(AnimRecording::sharedRecording().isRecording()) << "no new recording starts";
    }
    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_TRUE(made->animationsPaused()) << "the sheet keeps the scene paused";
    EXPECT_TRUE(made->actionSheet());
}

// Resigning active during a recording stops it without the sheet; becoming active resumes the scene.
TEST_F(RecordingTest, ResigningDuringARecordingStopsItWithoutTheSheet)
{
    startRecordingScene();
    tapRecord();
    RunLoop::main().runFor(3.0);
    post(platform::Application::kWillResignActiveNotification);
    EXPECT_FALSE(AnimRecording::sharedRecording().isRecording());
    EXPECT_FALSE(made->isRecordingTickRunning());
    EXPECT_FALSE(made->actionSheet());
    EXPECT_EQ(made->characterStops, 1);
    EXPECT_TRUE(made->animationsPaused());
    EXPECT_EQ(recImage(), "RecButton1-120.png");
    EXPECT_FALSE(made->recordVideoButton()->isHidden());
    EXPECT_EQ(newEvents("VideoRecording").size(), 1u);

    post(platform::Application::kDidBecomeActiveNotification);
    EXPECT_FALSE(made->animationsPaused());
    EXPECT_TRUE(recorder().IsRunning());
    RunLoop::main().runFor(2.0);
    EXPECT_FALSE(AnimRecording::sharedRecording().isRecording());
    EXPECT_EQ(recImage(), "RecButton1-120.png") << "no tick blinks on";
}

// The phone's images and replay frame.
TEST_F(RecordingTest, PhoneImagesAndReplayFrame)
{
    startRecordingScene("phone");
    EXPECT_EQ(recImage(), "RecButton1.png");
    tapRecord();
    EXPECT_EQ(recImage(), "RecButton0.png");
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(recImage(), "RecButton2.png");
    tapRecord();
    EXPECT_EQ(recImage(), "RecButton1.png");
    tapSheet("Play");
    EXPECT_EQ(recImage(), "RecButton3.png");
    EXPECT_EQ(made->recordVideoButton()->frame(), platform::Rect(0, 0, 60, 60));
    tapRecord();
    EXPECT_EQ(made->recordVideoButton()->frame(), platform::Rect(0, 50, 60, 60));
}

// The uncalled blink fades the button to 0.4 and back; any later image change ends it at full alpha.
TEST_F(RecordingTest, TheFadingBlinkAndItsEnd)
{
    startRecordingScene();
    made->setRecButtonImage("RecButton0-120.png", true);
    std::shared_ptr<platform::Button> button = made->recordVideoButton();
    RunLoop::main().runFor(1.0);
    EXPECT_NEAR(button->alpha(), 0.4f, 1e-3);
    RunLoop::main().runFor(1.0);
    EXPECT_NEAR(button->alpha(), 1.0f, 1e-3);
    RunLoop::main().runFor(0.5);
    EXPECT_LT(button->alpha(), 0.9f);
    made->setRecButtonImage("RecButton1-120.png", false);
    RunLoop::main().runFor(0.2);
    EXPECT_NEAR(button->alpha(), 1.0f, 1e-3);
    RunLoop::main().runFor(3.0);
    EXPECT_NEAR(button->alpha(), 1.0f, 1e-3);
}

// The countdown reads on a plate of its own under the record button: the whole plate is on the screen, clear of
// its left edge as the button's face is, and centred under the button, on every device kind.
TEST_F(RecordingTest, TheCountdownPlateStandsWholeUnderTheRecordButton)
{
    for (const char* device : {"tablet", "phone", "phone-retina"}) {
        SCOPED_TRACE(device);
        startRecordingScene(device);
        double scale = platform::Screen::main().scale();
        made->setCountdownText("");
        std::shared_ptr<platform::Image> before = window->snapshot();
        made->setCountdownText("10");
        std::shared_ptr<platform::Image> shown = window->snapshot();
        ASSERT_TRUE(before && shown);
        // What the countdown adds to the screen, in points.
        double x0 = 1e9, x1 = -1;
        for (int y = 0; y < shown->pixelHeight(); ++y)
            for (int x = 0; x < shown->pixelWidth(); ++x)
                if (shown->pixelAt(x, y) != before->pixelAt(x, y))
                    x0 = std::min(x0, x / scale), x1 = std::max(x1, (x + 1) / scale);
        ASSERT_GT(x1, x0) << "no countdown shows";
        platform::Rect button = made->recordVideoButton()->frame();
        EXPECT_GE(x0, button.minX() + 3) << "the plate reaches the screen's edge";
        EXPECT_NEAR((x0 + x1) / 2, button.center().x, 1.0);
        made.reset();
        scene.reset();
        window.reset();
        RunLoop::main().runFor(0.5);
    }
}

} // namespace
} // namespace scenes

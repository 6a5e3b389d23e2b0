/*
 * Tests that RecordingAnimation replays an AnimRecording: the base frames go to the fixture's
 * view, one image view per recorded layer is stacked on that view, and the records follow the
 * recorded sound's real start time. SetUp installs a fake audio device and writes four base frames
 * and two indexed overlay PNGs. recordPerformance then scripts a recording through the shared
 * AnimRecording, using Clock::advance to place each image in time. Each test replays that
 * recording through replay() and steps the main run loop to read which frame and which overlays
 * show. Because the recording is a shared singleton, every scripted performance first
 * re-initialises it.
 */
#include "AnimationVariantsFixture.h"

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/RecordingAnimation.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/FakeAudioDevice.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <any>

using namespace variants_test;
using platform::Clock;
using platform::RunLoop;

namespace {

using Samples = std::vector<int16_t>;

class RecordingAnimationTest : public AnimationVariantsTest {
protected:
    void SetUp() override
    {
        AnimationVariantsTest::SetUp();
        // Kept so the sound test can read back the samples the replay sent to the speaker.
        fake = &platform::AudioEngine::shared().installFakeDevice();
        // base(i) builds paths into this folder, and recordPerformance uses indices 0 to 3.
        makeFolder("rec", 4);
        overlayPath = (bundle / "overlays" / "badge.png").string();
        stickerPath = (bundle / "overlays" / "sticker.png").string();
        // The overlays folder must exist before either writePng below can write into it.
        fs::create_directories(bundle / "overlays");
        // The tests read these back: the badge shows as frame index 7 in a 6 x 4 rect, and the
        // sticker as index 9 in a 3 x 3 rect. So the first argument is the index that frameIndexOf
        // decodes, and the other two are the width and height.
        ASSERT_TRUE(indexedImage(7, 6, 4)->writePng(overlayPath));
        ASSERT_TRUE(indexedImage(9, 3, 3)->writePng(stickerPath));
    }

    void TearDown() override
    {
        AnimationVariantsTest::TearDown();
        // Runs after the base teardown, so work that the teardown left queued on the main run loop
        // is drained before the next test.
        RunLoop::main().runPending();
    }

    // A process-wide singleton, so its contents outlive a test unless reInitForNewRecording clears
    // them.
    static AnimRecording& recording() { return AnimRecording::sharedRecording(); }

    std::string base(int i) const
    {
        // Pastes a single digit after "rec_000", so these names fit the four-digit frame numbers
        // only for i from 0 to 9.
        return (bundle / "AnimationsTavIpad" / "rec" / ("rec_000" + std::to_string(i) + ".jpg")).string();
    }

    // A performance of 0.35 s: base frames 0 to 3 a tenth apart, 0.27 s of sound and, with `overlays`, a
    // sticker on layer 2 throughout and a badge on layer 1 shown at 0.2 s and hidden at 0.3 s. Stopped, it
    // gives ten records (whole seconds): frames 0, 1, 2, 3, then 3 six more times.
    void recordPerformance(bool overlays)
    {
        // Clears any earlier test's images and audio before the new recording clock starts;
        // reversing the two calls would start and then wipe it.
        recording().reInitForNewRecording();
        recording().startRecording();
        // The whole sound goes in before any frame, so the audio and frame 0 both begin at
        // recording time 0.
        recording().addAudio(sound.data(), static_cast<int32_t>(sound.size()));
        for (int i = 0; i < 4; ++i) {
            // The clock moves before each addImage, so image i lands at 0.1 * i seconds, for
            // example base frame 3 at 0.3.
            if (i > 0)
                Clock::advance(0.1);
            recording().addImage(base(i));
            // The sticker (layer 2, position {1, 2}, opacity 1) is added once with frame 0 and is
            // never replaced, so it stays shown for the whole replay.
            if (overlays && i == 0)
                recording().addImage(stickerPath, 2, {1, 2}, 1.0f);
            // The badge arrives on layer 1 at 0.2 s with opacity 0.5, and the null path at 0.3 s
            // clears that layer again.
            if (overlays && i == 2)
                recording().addImage(overlayPath, 1, {10, 20}, 0.5f);
            if (overlays && i == 3)
                recording().addImage(std::nullopt, 1, {0, 0}, 1.0f);
        }
        // Ends the performance at 0.35 s, which is 0.05 s after the last frame.
        Clock::advance(0.05);
        recording().stopRecording();
        // A failing ASSERT in a void helper returns only from the helper; the calling test then
        // goes on with whatever was recorded.
        ASSERT_EQ(recording().imagePaths().size(), 10u);
    }

    // Every replay goes through the fixture's adopt, like the other animations these tests make.
    std::shared_ptr<RecordingAnimation> replay() { return adopt(std::make_shared<RecordingAnimation>(recording())); }

    platform::ImageView* layer(const RecordingAnimation& animation, const std::string& key) const
    {
        // Layer views are keyed by layer index as a string ("0", "1", "2"); a missing key gives
        // nullptr rather than throwing.
        auto it = animation.layerViews().find(key);
        return it == animation.layerViews().end() ? nullptr : it->second.get();
    }

    platform::FakeAudioDevice* fake = nullptr;
    std::string overlayPath;
    std::string stickerPath;
    // The samples count 1 to 3000, all nonzero and distinct, so std::search at the end of the
    // sound test matches only this exact run, never silence.
    Samples sound = [] {
        Samples s(3000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(1 + i);
        return s;
    }();
};

TEST_F(RecordingAnimationTest, CreatedOverARecordingWithoutFramesOrSounds)
{
    RecordingAnimation animation(recording());
    // The addresses match, so the animation refers to the shared recording itself rather than to a
    // copy of it.
    EXPECT_EQ(&animation.animRecording(), &recording());
    EXPECT_EQ(animation.imagesFolderName(), "Mimo_Recording");
    EXPECT_EQ(animation.repeatCount(), 1);
    EXPECT_TRUE(animation.images().empty());
    EXPECT_FALSE(animation.soundFilenames().has_value());
}

TEST_F(RecordingAnimationTest, ReplaysTheBaseFramesAndTheOverlayLayers)
{
    recordPerformance(true);
    auto animation = replay();
    animation->play(view.get());
    // One view per layer of the recording, stacked on the base view.
    ASSERT_EQ(animation->layerViews().size(), 3u);
    for (const auto& [key, layerView] : animation->layerViews())
        EXPECT_EQ(layerView->superview(), view.get()) << key;
    // The view holds exactly the three layer views and no other subviews.
    EXPECT_EQ(view->subviews().size(), 3u);

    struct Step {
        int base;
        bool badgeShown;
    };
    // One step per tenth, starting at play: records 0 to 3 show base frames 0 to 3, and record 4
    // (0.4 s) still shows frame 3. The badge shows only at 0.2 s, because the null marker at 0.3 s
    // hides it again.
    const std::vector<Step> steps{{0, false}, {1, false}, {2, true}, {3, false}, {3, false}};
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown(), steps[i].base);
        // Base frames are drawn on the main view, so layer "0" never gets an image of its own.
        EXPECT_TRUE(layer(*animation, "0")->isHidden()) << "the base layer has no overlay";
        platform::ImageView* sticker = layer(*animation, "2");
        EXPECT_FALSE(sticker->isHidden());
        EXPECT_EQ(frameIndexOf(sticker->image()), 9);
        EXPECT_EQ(sticker->frame(), platform::Rect(1, 2, 3, 3));
        platform::ImageView* badge = layer(*animation, "1");
        EXPECT_EQ(badge->isHidden(), !steps[i].badgeShown);
        if (steps[i].badgeShown) {
            EXPECT_EQ(frameIndexOf(badge->image()), 7);
            EXPECT_EQ(badge->frame(), platform::Rect(10, 20, 6, 4)) << "at its position, in its own size";
            EXPECT_FLOAT_EQ(badge->alpha(), 0.5f);
        } else if (i == 3) {
            EXPECT_EQ(badge->image(), nullptr) << "hidden by the null marker";
        }
        // Moves to the next record, one tenth later.
        RunLoop::main().runFor(0.1);
    }
    // The last record, then the finish: the overlays go away.
    EXPECT_EQ(framesUntilFinished(), std::vector<int>(5, 3));
    ASSERT_EQ(owner.finished.size(), 1u);
    EXPECT_TRUE(animation->layerViews().empty());
    EXPECT_TRUE(view->subviews().empty());

    // The next play makes them again.
    animation->play(view.get());
    EXPECT_EQ(animation->layerViews().size(), 3u);
    // hideAllLayerViews detaches the views as well as hiding them, so the base view is left with
    // no subviews.
    animation->hideAllLayerViews();
    EXPECT_TRUE(view->subviews().empty());
}

TEST_F(RecordingAnimationTest, WithoutOverlaysOnlyTheBaseLayerViewExistsAndStaysHidden)
{
    recordPerformance(false);
    auto animation = replay();
    animation->play(view.get());
    // With no overlay events, the recording has only base layer 0, so only one layer view is made.
    ASSERT_EQ(animation->layerViews().size(), 1u);
    platform::ImageView* baseLayer = layer(*animation, "0");
    ASSERT_NE(baseLayer, nullptr);
    std::vector<int> frames = framesUntilFinished();
    // All ten records: the four base frames, then frame 3 repeated for the six whole-second
    // records that recordPerformance's comment describes.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 3, 3, 3, 3, 3, 3}));
}

TEST_F(RecordingAnimationTest, FramesFollowTheRecordedSoundFromItsRealStart)
{
    recordPerformance(false);
    auto animation = replay();
    // Collects the start time that AQPlayer posts; the pointer form of any_cast gives null for a
    // non-double payload, so such a post is skipped.
    std::vector<double> starts;
    platform::NotificationCenter::defaultCenter().addObserver(this, AQPlayer::kQueueStartedNotification,
        [&](const platform::Notification& n) {
            // Only a double payload counts here; a Date or any other type is ignored.
            if (const double* time = std::any_cast<double>(&n.object()))
                starts.push_back(*time);
        });

    // The replay as the scene runs it: frames first, then its sound over the recording's audio.
    double played = Clock::monotonic();
    // Frames start before the queue exists, as the scene does it, so frame 0 shows from the moment
    // of play.
    animation->play(view.get());
    AQPlayer player;
    player.CreateQueueForAnimRecordingBuffer(&recording(), AQRecorder::GetRecordingAudioFormat());
    // The wait is armed before StartQueue, so the animation is already waiting whenever the start
    // is reported.
    animation->setWaitingForSoundSync(true);
    ASSERT_EQ(player.StartQueue(false), 0);

    // When each frame first shows.
    std::vector<double> firstShown(4, -1);
    // Frame 0 is drawn inside play(), so it first shows at the play time itself.
    firstShown[0] = played;
    // The loop ends on the finish report, or after 5 s if no finish ever comes.
    while (owner.finished.empty() && Clock::monotonic() - played < 5.0) {
        // Sampling every 0.01 s means a frame's first-shown time can be up to 0.01 s after its
        // tick, which is why the upper bound below allows that much.
        RunLoop::main().runFor(0.01);
        int frame = shown();
        if (frame >= 0 && frame < 4 && firstShown[frame] < 0)
            firstShown[frame] = Clock::monotonic();
    }
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    ASSERT_EQ(starts.size(), 1u);
    double soundStart = starts[0];
    // The reported start can't precede play, since the queue was created and started after it.
    EXPECT_GE(soundStart, played);
    // Record n shows at the first tick at least (n - 0.5) tenths after the sound began.
    for (int n = 1; n < 4; ++n) {
        SCOPED_TRACE(n);
        double after = firstShown[n] - soundStart;
        // Worked case n = 2: the record must first show between 0.15 and 0.26 s after the sound
        // began. That window is half a tenth early, up to half a tenth late, plus one 0.01
        // sampling step.
        EXPECT_GE(after, 0.1 * n - 0.05 - 1e-9);
        EXPECT_LT(after, 0.1 * n + 0.05 + 0.01 + 1e-9);
    }
    // The ten records take the second of sound; the pass ends at the tick after the last one, and the
    // finish report comes at the next.
    ASSERT_EQ(owner.finished.size(), 1u);
    // Ten records at 0.1 s take 1.0 s, and the finish report lands one tick later; the 0.05
    // tolerance covers tick phase.
    EXPECT_NEAR(owner.finished[0] - soundStart, 1.1, 0.05 + 1e-9);

    // What the speaker played is the recorded sound.
    RunLoop::main().runUntil([&] { return !player.WasQueueStarted(); }, 3.0);
    // Waiting until the queue stops ensures every sample it produced is already in the fake
    // device's record.
    const Samples& out = fake->playedSamples();
    // The recorded samples must appear as one contiguous run somewhere in the device output.
    EXPECT_NE(std::search(out.begin(), out.end(), sound.begin(), sound.end()), out.end());
}

TEST_F(RecordingAnimationTest, SoundStartingLateHoldsTheFirstFrame)
{
    recordPerformance(false);
    auto animation = replay();
    double played = Clock::monotonic();
    animation->play(view.get());
    animation->setWaitingForSoundSync(true);
    // No start has been reported yet, so the first record is held on screen for the whole 0.45 s.
    RunLoop::main().runFor(0.45);
    EXPECT_EQ(shown(), 0);
    // The sound began 0.46 s after play: the tick at 0.5 is too early for the second record, 0.6 is not.
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStartedNotification, played + 0.46);
    // The tick at 0.5 s is 0.04 s after the reported start, below the 0.05 s at which record 1
    // becomes due. The tick at 0.6 s is 0.14 s after it, and the one at 0.7 s is 0.24 s after it,
    // past 0.15, so record 2 shows.
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 0);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 1);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 2);
}

TEST_F(RecordingAnimationTest, AnEmptyRecordingFinishesOnceTheWaitForItsSoundIsOver)
{
    // A default-made AnimRecording has no images or sound, unlike the shared one.
    AnimRecording empty;
    auto animation = adopt(std::make_shared<RecordingAnimation>(empty));
    animation->play(view.get());
    EXPECT_EQ(view->image(), nullptr) << "nothing drawn";
    EXPECT_TRUE(animation->animationFinished()) << "the pass ended at once";
    animation->setWaitingForSoundSync(true);
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(owner.finished.empty()) << "held by the wait for the sound";
    // The start report releases the held finish, which then arrives at the next tick.
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStartedNotification, Clock::monotonic());
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(owner.finished.size(), 1u);
}

} // namespace

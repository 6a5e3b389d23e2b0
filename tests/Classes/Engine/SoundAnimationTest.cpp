/*
 * Tests SoundAnimation: frame timing at one frame per 0.1 s on a manual clock, sound requests to
 * the delegate, waiting for the audio queue's start notification, pause and replay, recording
 * frames into the shared AnimRecording, frame-list editing, folder listing, sound path resolution
 * and the shared image cache. SetUp writes five 2 x 2 PNG frames whose red channel encodes their
 * index into a per-test temporary bundle, and points the resource root at it. frameIndexOf turns
 * the view's image back into that index. RecordingDelegate logs finish and sound-request times.
 * wave() builds the five-frame animation with that delegate and keeps it in animations, so
 * TearDown can pause each one and drain the run loop before the bundle is deleted.
 */
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/MemImageCache.h"
#include "Classes/Engine/SoundAnimationDelegate.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Support/Device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Clock;
using platform::RunLoop;

namespace {

// A frame whose red channel tells its index, so the view shows which frame was drawn.
void writeFrame(const fs::path& path, int index)
{
    // writePng is handed a path whose folders may not exist yet, so they are created first.
    fs::create_directories(path.parent_path());
    std::vector<uint8_t> rgba(2 * 2 * 4, 255);
    // Red is 10 + 20 * index, for example 50 for frame 2 or 90 for frame 4; this fits in a byte up
    // to index 12.
    for (size_t p = 0; p < 4; ++p)
        rgba[p * 4] = static_cast<uint8_t>(10 + index * 20);
    platform::Image image(2, 2, rgba);
    ASSERT_TRUE(image.writePng(path.string()));
}

int frameIndexOf(const std::shared_ptr<platform::Image>& image)
{
    if (!image)
        return -1;
    // Inverse of writeFrame's encoding, with +5 to round: red 50 gives (50 - 10 + 5) / 20 = 2. It
    // returns -1 when no image is shown.
    return (image->pixels()[0] - 10 + 5) / 20;
}

class RecordingDelegate : public SoundAnimationDelegate {
public:
    void animationDidFinish(SoundAnimation* animation) override
    {
        finished.push_back(Clock::monotonic());
        lastFinished = animation;
    }
    bool animationPlaySound(const std::string& path) override
    {
        sounds.emplace_back(Clock::monotonic(), path);
        // Returning false makes the player report that the sound could not start; the no-start
        // test relies on this.
        return soundStarts;
    }

    bool soundStarts = true;
    std::vector<double> finished;
    SoundAnimation* lastFinished = nullptr;
    std::vector<std::pair<double, std::string>> sounds;
};

class SoundAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A manual clock makes every expected time in these tests exact to within 1e-9.
        Clock::useManual();
        // Naming the bundle by process id and test name keeps concurrent runs and consecutive
        // tests from sharing files.
        bundle = fs::temp_directory_path()
            / ("anim-test-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(bundle);
        for (int i = 0; i < 5; ++i)
            writeFrame(bundle / "AnimationsTavIpad" / "wave" / ("wave_000" + std::to_string(i) + ".png"), i);
        fs::create_directories(bundle / "SoundsTav");
        // Only the file's existence matters: it makes the name "bark" resolve into the bundle
        // rather than into documents.
        std::ofstream(bundle / "SoundsTav" / "bark.wav") << "RIFF";
        // Frame folders and sounds are then looked up under this temporary bundle.
        platform::Paths::setResources(bundle.string());
    }

    void TearDown() override
    {
        // Stop every clock before the next test.
        for (auto& animation : animations)
            animation->setAnimationPaused(true);
        // A pause takes effect only at the next tick, so the run loop turns for 0.2 s before the
        // animations are released.
        RunLoop::main().runFor(0.2);
        animations.clear();
        fs::remove_all(bundle);
    }

    std::shared_ptr<SoundAnimation> wave(SoundAnimation::Sounds sounds = std::nullopt)
    {
        auto animation = std::make_shared<SoundAnimation>("wave", std::move(sounds), true);
        animation->setDelegate(&delegate);
        animations.push_back(animation);
        return animation;
    }

    int shown() const { return frameIndexOf(view->image()); }

    // What the view shows in the middle of each of the next `steps` frame periods.
    std::vector<int> timeline(int steps)
    {
        std::vector<int> frames;
        for (int i = 0; i < steps; ++i) {
            // Sampling at mid-period keeps each reading clear of the tick at either edge of the
            // period.
            RunLoop::main().runFor(0.05);
            frames.push_back(shown());
            RunLoop::main().runFor(0.05);
        }
        return frames;
    }

    // The recorded base-layer events as (frame index, recording time).
    std::vector<std::pair<int, double>> recordedFrames()
    {
        std::vector<std::pair<int, double>> frames;
        // The base layer is 0; a null result means nothing was recorded on it.
        auto* events = AnimRecording::sharedRecording().getAnimationLayer(0, false);
        if (!events)
            return frames;
        for (const auto& event : *events) {
            // For a stem such as "wave_0003", the last four characters parse to frame 3.
            std::string name = fs::path(event->imagePath().value_or("")).stem().string();
            frames.emplace_back(std::stoi(name.substr(name.size() - 4)), event->time());
        }
        return frames;
    }

    fs::path bundle;
    RecordingDelegate delegate;
    std::shared_ptr<platform::ImageView> view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 768, 1024));
    std::vector<std::shared_ptr<SoundAnimation>> animations;
};

TEST_F(SoundAnimationTest, TimelineOfFivesFramesByRepeatCount)
{
    struct Case {
        int32_t repeatCount;
        std::vector<int> frames; // shown in the middle of each period after the first
        std::vector<double> sounds;
        std::vector<double> finished;
    };
    // With count 1, the pass ends on frame 4 and holds it, with a sound at 0 and the finish at
    // 0.5. Count 2 plays twice, with a second sound at 0.5 and the finish at 1.0. Count 0 loops
    // for ever and plays the sound at each pass start.
    const std::vector<Case> cases{
        {1, {0, 1, 2, 3, 4, 4, 4}, {0.0}, {0.5}},
        {2, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 4, 4}, {0.0, 0.5}, {1.0}},
        {0, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2}, {0.0, 0.5, 1.0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeatCount);
        // A fresh delegate and a cleared view keep the previous case's events and image out of
        // this case.
        delegate = RecordingDelegate();
        view->setImage(nullptr);
        auto animation = wave(std::vector<std::string>{"bark"});
        animation->setRepeatCount(c.repeatCount);
        double start = Clock::monotonic();
        animation->play(view.get());
        EXPECT_EQ(shown(), 0) << "the first frame shows during play()";
        std::vector<int> frames = timeline(static_cast<int>(c.frames.size()));
        EXPECT_EQ(frames, c.frames);
        std::vector<double> sounds, finished;
        for (auto& [time, path] : delegate.sounds) {
            sounds.push_back(time - start);
            EXPECT_EQ(path, (bundle / "SoundsTav" / "bark.wav").string());
        }
        for (double time : delegate.finished)
            finished.push_back(time - start);
        ASSERT_EQ(sounds.size(), c.sounds.size());
        for (size_t i = 0; i < sounds.size(); ++i)
            EXPECT_NEAR(sounds[i], c.sounds[i], 1e-9);
        ASSERT_EQ(finished.size(), c.finished.size());
        for (size_t i = 0; i < finished.size(); ++i)
            EXPECT_NEAR(finished[i], c.finished[i], 1e-9);
        // The finish report names the finished animation, and the animation then reads as both
        // finished and paused.
        if (c.repeatCount != 0) {
            EXPECT_TRUE(animation->animationFinished());
            EXPECT_TRUE(animation->animationPaused());
            EXPECT_EQ(delegate.lastFinished, animation.get());
        } else {
            // An endless animation stops when its owner pauses it, without a finish report.
            animation->setAnimationPaused(true);
            // Pausing lets the clock stop at the next tick; the endless case never reports a
            // finish.
            RunLoop::main().runFor(0.3);
            EXPECT_TRUE(delegate.finished.empty());
        }
        RunLoop::main().runFor(0.5);
    }
}

TEST_F(SoundAnimationTest, LateTickSkipsFramesDrawsTheLastAndRecordsEveryOne)
{
    // Recording starts before play, so every frame the animation reaches is logged.
    AnimRecording::sharedRecording().startRecording();
    auto animation = wave(std::vector<std::string>{"bark"});
    animation->setSoundFrameStart(2);
    animation->play(view.get());
    // The main thread stalls for 0.35 s: the next tick comes late.
    Clock::advance(0.35);
    // A single late tick covers frames 1 to 4 at once; only frame 4 is drawn, yet all five are
    // recorded.
    RunLoop::main().runPending();
    EXPECT_EQ(shown(), 4);
    EXPECT_TRUE(animation->animationFinished()) << "the pass ended";
    // The sound is tied to frame 2, which this late tick skipped over on screen.
    ASSERT_EQ(delegate.sounds.size(), 1u) << "the skipped frame 2 still started its sound";
    auto frames = recordedFrames();
    ASSERT_EQ(frames.size(), 5u);
    // Recorded times are the nominal 0.1 * i, not the late tick's 0.35.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(frames[i].first, i);
        EXPECT_NEAR(frames[i].second, 0.1 * i, 1e-6) << "each frame at its nominal time";
    }
    // The finish report comes at a later tick, not at the one that ended the pass.
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(delegate.finished.size(), 1u);
}

TEST_F(SoundAnimationTest, AHugeStallCatchesUpWithoutRecursion)
{
    auto animation = wave();
    animation->setRepeatCount(0);
    animation->play(view.get());
    Clock::advance(3600.0);
    RunLoop::main().runPending();
    // Frame count after 3600 s is 1 + 3600 / 0.1 = 36001; the catch-up runs in a single tick.
    EXPECT_EQ(animation->animationFrameCount(), 36001);
    // Frame 36000 of a five-frame loop is 36000 mod 5 = 0.
    EXPECT_EQ(shown(), 0); // frame 36000 of a 5-frame loop
}

TEST_F(SoundAnimationTest, WaitsForTheSoundThenRunsOnTheNotifiedTime)
{
    auto animation = wave(std::vector<std::string>{"bark"});
    // This is a one-shot request that the next play consumes; waitingForSoundSync is the live wait
    // state.
    animation->setWaitForSoundSync(true);
    animation->play(view.get());
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(animation->waitingForSoundSync());
    EXPECT_FALSE(animation->waitForSoundSync()) << "the request is used up";
    // While waiting, ticks draw nothing new, whatever the time.
    RunLoop::main().runFor(0.53);
    EXPECT_EQ(shown(), 0) << "frozen until the sound starts";
    // A double payload is taken as the sound's start time and becomes the animation start.
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStartedNotification, 0.53);
    EXPECT_FALSE(animation->waitingForSoundSync());
    EXPECT_DOUBLE_EQ(animation->animationStartTime(), 0.53);
    RunLoop::main().runFor(0.1); // tick at 0.6: 0.07 s after the sound, frame 1 is due
    EXPECT_EQ(shown(), 1);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 2);
    RunLoop::main().runFor(0.5);
    ASSERT_EQ(delegate.finished.size(), 1u);
    // Frame 4 becomes due 0.35 s after the 0.53 start, at the 0.9 tick, and the finish follows at
    // the 1.0 tick, 0.47 s after the sound began.
    EXPECT_NEAR(delegate.finished[0], 1.0, 1e-9);

    // A second play does not wait again.
    animation->play(view.get());
    // The request was consumed, so this play runs from its own start time.
    EXPECT_FALSE(animation->waitingForSoundSync());
    RunLoop::main().runFor(0.15);
    EXPECT_EQ(shown(), 1);

    // Asked again, it waits again; a start time may also come as a date.
    animation->setWaitForSoundSync(true);
    animation->play(view.get());
    EXPECT_TRUE(animation->waitingForSoundSync());
    // A Date payload carries the same start time as a double would.
    double now = Clock::monotonic();
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStartedNotification, platform::Date{now});
    EXPECT_FALSE(animation->waitingForSoundSync());
    EXPECT_DOUBLE_EQ(animation->animationStartTime(), now);
}

TEST_F(SoundAnimationTest, NeverFreezesForASoundThatDoesNotStart)
{
    // The player cannot start the sound: the clock runs on at once.
    delegate.soundStarts = false;
    // An unknown sound name resolves to the documents folder even though no file is there.
    auto failing = wave(std::vector<std::string>{"missing"});
    EXPECT_EQ(failing->soundIDs()[0], platform::Paths::documentsPath("missing.wav"));
    failing->setWaitForSoundSync(true);
    failing->play(view.get());
    EXPECT_FALSE(failing->waitingForSoundSync());
    RunLoop::main().runFor(0.15);
    EXPECT_EQ(shown(), 1);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(delegate.finished.size(), 1u);

    // The player starts but never reports it: the wait gives up after its time-out.
    delegate = RecordingDelegate();
    // Here the delegate accepts the sound, but no start notification is ever posted.
    auto silent = wave(std::vector<std::string>{"bark"});
    silent->setWaitForSoundSync(true);
    silent->play(view.get());
    // At 0.95 s the wait still holds frame 0.
    RunLoop::main().runFor(0.95);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(silent->waitingForSoundSync());
    // The wait gives up within the next 0.3 s and frame 0 is still showing, so the clock restarts
    // from the time-out.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !silent->waitingForSoundSync(); }, 0.3));
    EXPECT_EQ(shown(), 0) << "the clock starts where the wait ended";
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 1);
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(delegate.finished.size(), 1u);

    // No delegate to play it: nothing is armed.
    auto mute = wave(std::vector<std::string>{"bark"});
    // Without a delegate nothing can play the sound, so play arms no wait.
    mute->setDelegate(nullptr);
    mute->setWaitForSoundSync(true);
    mute->play(view.get());
    EXPECT_FALSE(mute->waitingForSoundSync());
}

// A start reported after the wait gave up still puts the frames in step with the sound: they hold until
// the sound has caught up, and the animation ends as long after the sound's start as an on-time one.
TEST_F(SoundAnimationTest, ALateSoundStartResynchronisesTheFrames)
{
    auto animation = wave(std::vector<std::string>{"bark"});
    animation->setWaitForSoundSync(true);
    animation->play(view.get());
    // The time-out ends the wait and the frames then run on their own clock.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !animation->waitingForSoundSync(); }, 1.2))
        << "the frames run on their own after the time-out";
    // Frame 3 shows 0.33 s after the time-out.
    RunLoop::main().runFor(0.33);
    EXPECT_EQ(shown(), 3);
    double heard = Clock::monotonic();
    // The late report restarts the animation's time at the moment the sound is heard.
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStartedNotification, heard);
    EXPECT_DOUBLE_EQ(animation->animationStartTime(), heard);
    // Frame 4 becomes due 0.35 s after the report, so at +0.32 frame 3 still shows; it holds
    // rather than stepping back to frame 0.
    RunLoop::main().runFor(0.32);
    EXPECT_EQ(shown(), 3) << "frame 3 holds while the sound catches up";
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 4);
    RunLoop::main().runFor(0.1);
    ASSERT_EQ(delegate.finished.size(), 1u);
    // This is the same 0.47 s gap as an on-time start in the wait test above.
    EXPECT_NEAR(delegate.finished[0] - heard, 0.47, 1e-6) << "as long after the sound as with an on-time start";

    // Once the animation has ended, a start report changes nothing.
    platform::NotificationCenter::defaultCenter().post(AQPlayer::kQueueStartedNotification, Clock::monotonic());
    // A report after the finish leaves the start time unchanged.
    EXPECT_DOUBLE_EQ(animation->animationStartTime(), heard);
}

TEST_F(SoundAnimationTest, PauseStopsAtTheNextTickAndPlayResumesFromTheStart)
{
    auto animation = wave();
    animation->play(view.get());
    RunLoop::main().runFor(0.25);
    // Frame 2 shows 0.25 s after play.
    EXPECT_EQ(shown(), 2);
    // The pause takes effect at the next tick, and no finish is reported for it.
    animation->setAnimationPaused(true);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(shown(), 2);
    EXPECT_TRUE(delegate.finished.empty());

    // After a pause, play restarts the pass at frame 0.
    animation->play(view.get());
    EXPECT_EQ(shown(), 0);
    RunLoop::main().runFor(0.12);
    EXPECT_EQ(shown(), 1);

    // Paused and replayed before the next tick: the running clock and its view stay in use.
    auto other = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 10, 10));
    animation->setAnimationPaused(true);
    animation->play(other.get());
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(other->image(), nullptr);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 1);
    // Playing again before the pause tick keeps the running clock but takes the new view as its
    // layer view.
    EXPECT_EQ(animation->layerView(), other.get());
}

TEST_F(SoundAnimationTest, FinishCallbackMayReplayOrDropItsAnimation)
{
    // The delegate replays the animation from inside its own finish callback, or drops the last
    // reference to it.
    struct Replayer : SoundAnimationDelegate {
        std::shared_ptr<SoundAnimation> animation;
        platform::ImageView* view = nullptr;
        int finishes = 0;
        bool drop = false;
        void animationDidFinish(SoundAnimation*) override
        {
            ++finishes;
            // Resetting here releases the animation while its finish report is still running.
            if (drop)
                animation.reset();
            else if (finishes < 3)
                animation->play(view);
        }
    } replayer;
    replayer.view = view.get();
    replayer.animation = std::make_shared<SoundAnimation>("wave", std::nullopt, true);
    replayer.animation->setDelegate(&replayer);
    replayer.animation->play(view.get());
    // Each pass lasts 0.5 s and the finish lands at the next tick, so two replays plus the first
    // pass fit in 2 s and give three finishes.
    RunLoop::main().runFor(2.0);
    EXPECT_EQ(replayer.finishes, 3);

    replayer.drop = true;
    replayer.finishes = 0;
    replayer.animation->play(view.get());
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(replayer.finishes, 1);
    // The reference dropped inside the callback stays dropped; nothing replays it.
    EXPECT_EQ(replayer.animation, nullptr);

    // An animation its owner drops while it plays stops with it.
    auto dropped = std::make_shared<SoundAnimation>("wave", std::nullopt, true);
    // An endless animation would keep drawing for as long as it lived.
    dropped->setRepeatCount(0);
    dropped->play(view.get());
    // This releases the only reference while the animation plays.
    dropped.reset();
    view->setImage(nullptr);
    RunLoop::main().runFor(0.5);
    // The view was cleared after the release and is never drawn to again.
    EXPECT_EQ(view->image(), nullptr);
}

TEST_F(SoundAnimationTest, EmptyFrameListEndsItsPassAndFinishesAtTheNextTick)
{
    // No such folder exists, so the frame list is empty.
    auto empty = std::make_shared<SoundAnimation>("nothing-here", std::nullopt);
    animations.push_back(empty);
    empty->setDelegate(&delegate);
    EXPECT_TRUE(empty->images().empty());
    empty->play(view.get());
    EXPECT_EQ(view->image(), nullptr);
    // With no frames, the pass ends inside play() and the finish report comes at the next tick.
    EXPECT_TRUE(empty->animationFinished());
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(delegate.finished.size(), 1u);

    // A frame index set past the end answers no frame.
    auto animation = wave();
    // Index 9 lies beyond the five frames, so nextFramePath gives no path.
    animation->setCurrentFrame(9);
    EXPECT_EQ(animation->nextFramePath(), std::nullopt);
}

TEST_F(SoundAnimationTest, SingleFrameIsDrawnOnceAndListenFramesNeverReachTheRecorder)
{
    AnimRecording::sharedRecording().startRecording();
    for (int i = 0; i < 4; ++i)
        writeFrame(bundle / "AnimationsTavIpad" / "listen" / ("listen_000" + std::to_string(i) + ".png"), i);
    auto listen = std::make_shared<SoundAnimation>("listen", std::nullopt, true);
    animations.push_back(listen);
    EXPECT_EQ(listen->images().size(), 3u) << "one listening frame per mode";
    listen->setRepeatCount(0);
    listen->play(view.get());
    RunLoop::main().runFor(0.5);
    // No base-layer events are recorded for the listen animation, even while it plays.
    EXPECT_TRUE(recordedFrames().empty());
    listen->setAnimationPaused(true);
    RunLoop::main().runFor(0.1);

    auto still = wave();
    // Leaves a single frame, frame 3.
    still->setImages({still->images()[3]});
    still->setRepeatCount(0);
    still->play(view.get());
    // The single frame was drawn during play(); clearing the view then shows whether later ticks
    // draw it again.
    view->setImage(nullptr);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(view->image(), nullptr) << "not redrawn on later ticks";
    // The single frame is recorded only once.
    EXPECT_EQ(recordedFrames().size(), 1u);
}

TEST_F(SoundAnimationTest, OverlayLayerRecordsItsViewPositionAndFullOpacity)
{
    AnimRecording::sharedRecording().startRecording();
    auto overlay = wave();
    // Layer 2 records its frames as overlay events, not on base layer 0.
    overlay->setLayerIndex(2);
    auto overlayView = std::make_shared<platform::ImageView>(platform::Rect(40, 60, 100, 100));
    overlay->play(overlayView.get());
    auto* events = AnimRecording::sharedRecording().getAnimationLayer(2, false);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->size(), 1u);
    const AnimRecordingImage& event = *events->front();
    EXPECT_EQ(event.layerIndex(), 2);
    // The recorded position is the view's origin (40, 60).
    EXPECT_FLOAT_EQ(event.imagePosition().x, 40);
    EXPECT_FLOAT_EQ(event.imagePosition().y, 60);
    EXPECT_FLOAT_EQ(event.imageOpacity(), 1.0f);
    // An overlay alone leaves base layer 0 with no recorded events.
    EXPECT_EQ(AnimRecording::sharedRecording().getAnimationLayer(0, false), nullptr);
}

TEST_F(SoundAnimationTest, PermutedSoundsCycleThroughEverySoundBeforeRepeating)
{
    for (const char* name : {"woof", "yip"})
        std::ofstream(bundle / "SoundsTav" / (std::string(name) + ".wav")) << "RIFF";
    auto animation = wave(std::vector<std::string>{"bark", "woof", "yip"});
    // Six plays over three sounds: the first three are all different, and the next three repeat
    // them in the same order.
    animation->setUsePermutationForSounds(true);
    for (int i = 0; i < 6; ++i)
        animation->playSound();
    ASSERT_EQ(delegate.sounds.size(), 6u);
    std::map<std::string, int> counts;
    for (int i = 0; i < 3; ++i) {
        counts[delegate.sounds[i].second] += 1;
        EXPECT_EQ(delegate.sounds[i].second, delegate.sounds[i + 3].second);
    }
    // Three distinct names among the first three plays means every sound played once before any
    // repeated.
    EXPECT_EQ(counts.size(), 3u);
}

TEST_F(SoundAnimationTest, FrameListSplicing)
{
    // Each case starts from a fresh copy of the list a, b, c.
    auto own = [] {
        auto a = std::make_shared<SoundAnimation>();
        a->setImages({"a", "b", "c"});
        return a;
    };
    SoundAnimation other;
    other.setImages({"x", "y", "z"});
    using List = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(SoundAnimation&)> apply;
        List expected;
    };
    // Ranges are [start, end) with end clamped to the source size: (1, 9) on x, y, z adds y, z.
    // Inserting at 3, equal to the list size, adds nothing. Copying from the list itself reads the
    // source before inserting. Asking for more last frames than exist repeats the whole list.
    // extendFrameAtIndex(1, 2) adds two more copies of b.
    const std::vector<Case> cases{
        {"end", [&](SoundAnimation& a) { a.extendAnimationAtEndWithAnimation(other); }, {"a", "b", "c", "x", "y", "z"}},
        {"end range", [&](SoundAnimation& a) { a.extendAnimationAtEndWithAnimation(other, 1, 9); },
            {"a", "b", "c", "y", "z"}},
        {"beginning", [&](SoundAnimation& a) { a.extendAnimationAtBeginningWithAnimation(other); },
            {"x", "y", "z", "a", "b", "c"}},
        {"beginning range", [&](SoundAnimation& a) { a.extendAnimationAtBeginningWithAnimation(other, 0, 2); },
            {"x", "y", "a", "b", "c"}},
        {"insert", [&](SoundAnimation& a) { a.extendAnimationAtFrame(1, other, 1, 3); }, {"a", "y", "z", "b", "c"}},
        {"insert past end", [&](SoundAnimation& a) { a.extendAnimationAtFrame(3, other, 0, 3); }, {"a", "b", "c"}},
        {"insert self", [](SoundAnimation& a) { a.extendAnimationAtFrame(2, a, 0, 2); }, {"a", "b", "a", "b", "c"}},
        {"end self", [](SoundAnimation& a) { a.extendAnimationAtEndWithAnimation(a); }, {"a", "b", "c", "a", "b", "c"}},
        {"frame at end", [](SoundAnimation& a) { a.extendAnimationAtEndWithFrameAndCount("r", 2); },
            {"a", "b", "c", "r", "r"}},
        {"frame at beginning", [](SoundAnimation& a) { a.extendAnimationAtBeginningWithFrameAndCount("r", 2); },
            {"r", "r", "a", "b", "c"}},
        {"last frames", [](SoundAnimation& a) { a.extendAnimationAtEndWithLastFrames(2, 2); },
            {"a", "b", "c", "b", "c", "b", "c"}},
        {"last frames beyond", [](SoundAnimation& a) { a.extendAnimationAtEndWithLastFrames(5, 1); },
            {"a", "b", "c", "a", "b", "c"}},
        {"reverse", [&](SoundAnimation& a) { a.extendAnimationAtEndWithReverseAnimation(other); },
            {"a", "b", "c", "z", "y", "x"}},
        {"hold frame", [](SoundAnimation& a) { a.extendFrameAtIndex(1, 2); }, {"a", "b", "b", "b", "c"}},
        {"hold past end", [](SoundAnimation& a) { a.extendFrameAtIndex(3, 2); }, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = own();
        c.apply(*a);
        EXPECT_EQ(a->images(), c.expected);
    }
    auto a = own();
    // Returns the removed frames, from the index to the end.
    EXPECT_EQ(a->deleteAnimationFramesFrom(1), (List{"b", "c"}));
    EXPECT_EQ(a->images(), (List{"a"}));
    // A start past the end removes nothing and returns an empty list.
    EXPECT_EQ(a->deleteAnimationFramesFrom(7), List{});
    EXPECT_EQ(a->images(), (List{"a"}));
}

TEST_F(SoundAnimationTest, FolderListsInNameOrderPerDeviceRoot)
{
    struct Case {
        const char* device;
        const char* root;
    };
    for (Case c : {Case{"tablet", "AnimationsTavIpad"}, Case{"phone-retina", "AnimationsTav"},
             Case{"phone", "AnimationsTavLow"}}) {
        SCOPED_TRACE(c.device);
        fs::path folder = bundle / c.root / "blink";
        // Each device kind reads frames from its own root folder.
        fs::create_directories(folder);
        // Written out of order, with files that are not frames of this kind beside them.
        for (const char* name : {"blink_0010.jpg", "blink_0002.jpg", "blink_0001.jpg", "blink_0003.png", "notes.txt"})
            std::ofstream(folder / name) << "x";
        // Switching the device kind also switches frameFolderRoot.
        ASSERT_TRUE(useDevice(c.device));
        EXPECT_EQ(SoundAnimation::frameFolderRoot(), std::string(c.root) + "/");
        auto blink = std::make_shared<SoundAnimation>("blink", std::nullopt);
        // Only .jpg frames are listed, in name order, which the zero padding makes numeric order;
        // the .png frame and the text file are left out.
        EXPECT_EQ(blink->images(),
            (std::vector<std::string>{(folder / "blink_0001.jpg").string(), (folder / "blink_0002.jpg").string(),
                (folder / "blink_0010.jpg").string()}));
        // Indices 1 to 5 are clamped to the three frames, giving 0002 and 0010.
        auto part = SoundAnimation::animationWithFolder("blink", 1, 5, std::nullopt);
        EXPECT_EQ(part->images(),
            (std::vector<std::string>{(folder / "blink_0002.jpg").string(), (folder / "blink_0010.jpg").string()}));
        // Asking for png lists only the .png frame.
        EXPECT_EQ(SoundAnimation::getImagesFromFolder("blink", "png"),
            (std::vector<std::string>{(folder / "blink_0003.png").string()}));
    }
}

TEST_F(SoundAnimationTest, SoundNamesResolveToTheBundleThenToDocuments)
{
    // Names found in the bundle resolve there; an empty name stays empty; any other name resolves
    // to the documents folder.
    auto animation = SoundAnimation::animationWithFolder("wave", std::vector<std::string>{"bark", "", "gone"});
    EXPECT_EQ(animation->soundIDs(),
        (std::vector<std::string>{(bundle / "SoundsTav" / "bark.wav").string(), "",
            platform::Paths::documentsPath("gone.wav")}));
    // A single empty name gives no sound list at all.
    EXPECT_FALSE(SoundAnimation::animationWithFolder("wave", "")->soundFilenames().has_value());
    EXPECT_EQ(SoundAnimation::animationWithFolder("wave", "bark")->soundIDs().size(), 1u);
    // getSoundPath finds nothing for a name that exists in neither place.
    EXPECT_EQ(SoundAnimation::getSoundPath("gone"), std::nullopt);
}

TEST_F(SoundAnimationTest, CachedFramesComeFromTheSharedCacheKeyedByFolderAndName)
{
    auto animation = wave();
    animation->setIsCachedAnimation(true);
    // This loads all five frames into the shared cache at once.
    animation->loadAllImagesIntoCacheNow();
    auto cache = SoundAnimation::imageCache();
    ASSERT_NE(cache, nullptr);
    // The cache made here carries the tablet limit.
    EXPECT_EQ(cache->maxBytesLimit(), SoundAnimation::kTabletCacheBytes);
    EXPECT_EQ(cache->count(), 5u);
    // The key is folder/name, so the same file name in another folder gets a separate entry.
    auto image = cache->getImage("wave/wave_0002.png");
    ASSERT_NE(image, nullptr);
    // The cached load returns the very object the cache holds.
    EXPECT_EQ(animation->loadImageWithPath(animation->images()[2]), image);

    // Same file name in another folder: another key.
    writeFrame(bundle / "AnimationsTavIpad" / "wave2" / "wave_0002.png", 4);
    EXPECT_NE(SoundAnimation::cacheKeyForPath((bundle / "AnimationsTavIpad" / "wave2" / "wave_0002.png").string()),
        SoundAnimation::cacheKeyForPath(animation->images()[2]));
    auto otherImage = SoundAnimation::loadCachedImageWithPath(
        (bundle / "AnimationsTavIpad" / "wave2" / "wave_0002.png").string());
    EXPECT_EQ(frameIndexOf(otherImage), 4);

    // A frame that cannot load gives no image and adds nothing.
    EXPECT_EQ(SoundAnimation::loadCachedImageWithPath((bundle / "nowhere" / "x.png").string()), nullptr);
    // Five wave frames plus the wave2 frame; the failed load added no entry.
    EXPECT_EQ(cache->count(), 6u);

    // A memory warning drops the cache; the next cached load makes a new one, limited by the device kind.
    SoundAnimation::clearStaticContent();
    // Clearing drops the whole cache object, not only its entries.
    EXPECT_EQ(SoundAnimation::imageCache(), nullptr);
    useDevice("phone");
    // This load makes a new cache, sized for the device kind current at that moment.
    SoundAnimation::loadCachedImageWithPath(animation->images()[0]);
    ASSERT_NE(SoundAnimation::imageCache(), nullptr);
    // Its one entry is the frame just loaded.
    EXPECT_EQ(SoundAnimation::imageCache()->maxBytesLimit(), SoundAnimation::kPhoneCacheBytes);
    EXPECT_EQ(SoundAnimation::imageCache()->count(), 1u);
}

TEST_F(SoundAnimationTest, StartImageIsKeptAndShownByAnEmptyRecording)
{
    std::string path = (bundle / "AnimationsTavIpad" / "wave" / "wave_0003.png").string();
    // The start image path is stored statically, and the image loads from it.
    SoundAnimation::setAnimationStartImagePath(path);
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), path);
    EXPECT_EQ(frameIndexOf(SoundAnimation::animationStartImage()), 3);

    AnimRecording& recording = AnimRecording::sharedRecording();
    // Recording for 1 s with no frames added still produces records.
    recording.startRecording();
    Clock::advance(1.0);
    recording.stopRecording();
    ASSERT_FALSE(recording.imagePaths().empty());
    // The first record's base image is the start image.
    EXPECT_EQ(recording.imagePaths().front().baseImagePath(), path);
}

} // namespace

/*
 * Sets up every scene test on the manual clock, a fixed random seed and the fake audio device,
 * with a throwaway bundle of tiny PNG frames and a bark sound. writeFrame encodes a frame's folder
 * and index into its pixels, and shownIn reads them back from an image view, so tests can tell
 * which frame is on screen. TestScene overrides MimbletViewController's character hooks to log
 * plays, idle steps and animation ends with clock times, and to chain a follow-up animation.
 * SceneTest::SetUp must run before start, which makes or adopts a scene, marks it launched by URL
 * and loads its view; the accessors then reach into that scene's audio controller.
 */
#pragma once

// A small character scene on the manual clock and the fake audio devices: a bundle of tiny frames
// (talk, listen, blink, yawn, bark) and a bark sound, and a scene that logs what the base asks of it.

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/SpeakHereController.h"
#include "Classes/Engine/TalkAnimation.h"
#include "Classes/Scenes/MimbletViewController.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/FakeAudioDevice.h"
#include "Platform/Audio/WavWriter.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace scenes {

namespace fs = std::filesystem;
using platform::Clock;
using platform::RunLoop;

// Sample rate for generated tones and read chunks: tone(0.5) has size_t(0.5*11025) = 5512 samples.
constexpr int kRate = 11025;

// A frame that tells which it is: its green channel gives its folder, its red channel its index.
inline void writeFrame(const fs::path& path, int folder, int index)
{
    // The folder is made first, so writePng has a place to write.
    fs::create_directories(path.parent_path());
    // Every byte starts at 255, so blue and alpha stay 255 and only red and green carry data.
    std::vector<uint8_t> rgba(2 * 2 * 4, 255);
    for (size_t p = 0; p < 4; ++p) {
        // Values are times 16 so shownIn's divide by 16 gives them back: index 3 is red 48. The
        // largest index written is talk's 15, giving 240, which still fits a byte.
        rgba[p * 4] = static_cast<uint8_t>(index * 16);
        rgba[p * 4 + 1] = static_cast<uint8_t>(folder * 16);
    }
    // A failed ASSERT returns from writeFrame only.
    ASSERT_TRUE(platform::Image(2, 2, rgba).writePng(path.string()));
}

// Numbered from 1, so no folder equals Shown's -1 for an empty view; kBark is 6, green 96.
enum Folder { kRest = 1, kTalk, kListen, kBlink, kYawn, kBark };

// Both stay -1 when the view shows no image.
struct Shown {
    int folder = -1;
    int index = -1;
    bool operator==(const Shown&) const = default;
};

inline Shown shownIn(const platform::ImageView& view)
{
    std::shared_ptr<platform::Image> image = view.image();
    if (!image)
        return {};
    // Reads the first pixel: green over 16 gives the folder, red over 16 the index, so bark's
    // third frame reads {6, 2}.
    return {image->pixels()[1] / 16, image->pixels()[0] / 16};
}

inline std::vector<int16_t> tone(double seconds, double amplitude = 9000, double period = 60)
{
    // Length is truncated to whole samples. Each sample is a sine with the given period in
    // samples, rounded: period 60 at 11025 Hz is about 184 Hz.
    std::vector<int16_t> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * double(i) / period)));
    return s;
}

class TestScene : public MimbletViewController {
public:
    struct Played {
        double time;
        std::string folder;
    };

    std::vector<Played> played; // every animation the gate let through
    std::vector<std::pair<double, bool>> idleSteps; // (time, idle interval over)
    std::vector<std::pair<double, std::string>> ended; // animation ends reported to the character
    // Off by default, so idle steps are only logged, not played.
    bool idleAnimations = false;
    // The value characterTalkDidFinish returns, so a test can hold the talk unfinished.
    bool talkDone = true;
    int talkDidFinishCalls = 0;
    std::shared_ptr<SoundAnimation> followUp; // played from the end of the next animation
    // Values a character's scene sets.
    float characterDelay = 0;
    // Applied only when characterVariable is positive; zero leaves the base's idle delay alone.
    int32_t characterAdded = 0, characterVariable = 0;

    // Created in loadCharacterAnimations and null until the view loads.
    std::shared_ptr<SoundAnimation> blink, yawn, bark;

    // Folder names of played, in play order, for compact comparisons.
    std::vector<std::string> playedFolders() const
    {
        std::vector<std::string> folders;
        for (const Played& p : played)
            folders.push_back(p.folder);
        return folders;
    }
    using MimbletViewController::setRandomAnimationDelay;

protected:
    void loadCharacterAnimations() override
    {
        // Talk and listen go through their own setters; only blink, yawn and bark are registered
        // with addAnimation.
        setTalkAnimation(std::make_shared<TalkAnimation>(true));
        auto listen = std::make_shared<SoundAnimation>("listen", std::nullopt, true);
        listen->setRepeatCount(0);
        setListeningAnim(listen);
        blink = std::make_shared<SoundAnimation>("blink", std::nullopt, true);
        yawn = std::make_shared<SoundAnimation>("yawn", std::nullopt, true);
        // Only bark names a sound, matching the bark.wav that SetUp writes into SoundsTav.
        bark = std::make_shared<SoundAnimation>("bark", std::vector<std::string>{"bark"}, true);
        addAnimation(blink);
        addAnimation(yawn);
        addAnimation(bark);
        if (characterVariable > 0) {
            setRandomAnimationDelayAddedTime(characterAdded);
            setRandomAnimationDelayVariableTime(characterVariable);
        }
    }
    void initCharacterViews() override
    {
        // A zero delay likewise keeps the base's delay.
        if (characterDelay > 0)
            setRandomAnimationDelay(characterDelay);
    }
    std::shared_ptr<SoundAnimation> playCharacterAnimation(const std::shared_ptr<SoundAnimation>& animation) override
    {
        // Logs the time and folder of each animation handed over, then returns it unchanged so it
        // plays as asked.
        played.push_back({Clock::monotonic(), animation->imagesFolderName()});
        return animation;
    }
    void playCharacterRandomAnimation(bool elapsed) override
    {
        // Each step is logged even with idleAnimations off; with it on, an elapsed interval plays
        // yawn and otherwise blink.
        idleSteps.emplace_back(Clock::monotonic(), elapsed);
        if (idleAnimations)
            playAnimation(elapsed ? yawn : blink);
    }
    // True only for yawn; blink and bark leave the idle timer alone.
    bool shouldResetIdleAnimationTimer(SoundAnimation* animation) override { return animation == yawn.get(); }
    bool characterTalkDidFinish() override
    {
        talkDidFinishCalls += 1;
        // Counts every call whatever it returns.
        return talkDone;
    }
    bool characterAnimationDidFinish(SoundAnimation* animation) override
    {
        // Logged before a follow-up starts, so ended records the animation that finished, not the
        // next one.
        ended.emplace_back(Clock::monotonic(), animation->imagesFolderName());
        if (followUp) {
            // Moving it out clears followUp, so it plays once and later ends return true again.
            std::shared_ptr<SoundAnimation> next = std::move(followUp);
            playAnimation(next);
            return false;
        }
        return true;
    }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::useManual();
        // A fixed seed makes random choices repeat between runs.
        platform::Random::seed(7);
        // A parameterised test's name holds a '/' ("Choices/AVI"): the folder is one, not a folder in a folder.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id and test name keep bundles apart; remove_all clears leftovers from an
        // earlier run of the same name.
        bundle = fs::temp_directory_path() / ("scene-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(bundle);
        // Each animation gets a folder of its own name under AnimationsTavIpad, with files
        // name_0000.png onward.
        fs::path frames = bundle / "AnimationsTavIpad";
        auto folder = [&](const char* name, Folder id, int count) {
            for (int i = 0; i < count; ++i) {
                char file[64];
                // %04d pads the index, so blink's third frame is blink_0002.png.
                std::snprintf(file, sizeof file, "%s_%04d.png", name, i);
                writeFrame(frames / name / file, id, i);
            }
        };
        folder("talk", kTalk, 16);
        folder("listen", kListen, 3);
        folder("blink", kBlink, 3);
        folder("yawn", kYawn, 5);
        folder("bark", kBark, 5);
        // Rest has a single frame, also set below as the start image.
        writeFrame(frames / "rest" / "rest_0000.png", kRest, 0);
        fs::create_directories(bundle / "SoundsTav");
        // Kept so tests can compare what the player plays against the original samples.
        barkSound = tone(0.5, 6000, 25);
        std::unique_ptr<platform::WavWriter> writer;
        // Written in the recorder's own format; create's 0 return is asserted before the writer is
        // used.
        ASSERT_EQ(platform::WavWriter::create((bundle / "SoundsTav" / "bark.wav").string(),
                      AQRecorder::GetRecordingAudioFormat(), writer),
            0);
        // append takes a byte count, hence the sizeof.
        writer->append(barkSound.data(), barkSound.size() * sizeof(int16_t));
        writer->finish();
        // The resource path is set only after all files exist.
        platform::Paths::setResources(bundle.string());
        SoundAnimation::setAnimationStartImagePath((frames / "rest" / "rest_0000.png").string());
        // Installed before any scene starts; tests then feed it samples and switch its input on
        // and off.
        device = &platform::AudioEngine::shared().installFakeDevice();
    }

    void TearDown() override
    {
        // The scene goes first, then half a second of run loop lets queued calls run before the
        // bundle's files are removed.
        scene.reset();
        RunLoop::main().runFor(0.5);
        fs::remove_all(bundle);
    }

    // Loads the scene's view, which loads the character and (as after a launch by URL, with no apps
    // grid first) builds the views at once; the scene starts listening.
    void start(std::shared_ptr<TestScene> made = nullptr)
    {
        // A passed scene is adopted, as RecordingTest does with its RecordingScene; otherwise a
        // plain TestScene is made.
        scene = made ? std::move(made) : MimbletViewController::create<TestScene>();
        scene->setDidStartViaOpenURL(true);
        scene->view();
    }

    // These dereference without checks, so they need a started scene whose views are built.
    AQRecorder& recorder() const { return *scene->audioController()->recorder(); }
    AQPlayer& player() const { return *scene->audioController()->player(); }
    SoundProcessing& processor() const { return *recorder().GetSoundProcessing(); }
    bool current(const std::shared_ptr<SoundAnimation>& animation) const
    {
        // False for a null animation, even when nothing is current.
        return animation && scene->currAnimation() == animation;
    }
    // Asks the main run loop whether a call with that selector name is queued for this scene.
    bool pending(const char* selector) const { return RunLoop::main().hasPending(scene.get(), selector); }
    Shown shown() const { return shownIn(*scene->myAnimatedView()); }
    double now() const { return Clock::monotonic(); }

    // The processor's whole reply as the player reads it.
    std::vector<int16_t> readReply()
    {
        // Reads one-second chunks from position 0, advancing by each read's count, until a read
        // returns 0.
        std::vector<int16_t> out, chunk(kRate);
        uint32_t position = 0;
        while (int32_t n = processor().ReadFromBuffer(chunk.data(), position, int32_t(chunk.size()))) {
            out.insert(out.end(), chunk.begin(), chunk.begin() + n);
            position += uint32_t(n);
        }
        return out;
    }

    fs::path bundle;
    std::vector<int16_t> barkSound;
    platform::FakeAudioDevice* device = nullptr;
    std::shared_ptr<TestScene> scene;
};

} // namespace scenes

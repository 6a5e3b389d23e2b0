#pragma once

// The dog's scene on the manual clock and the fake audio devices, with the app's real generated bundle.

#include "Classes/Engine/AQPlayer.h"
#include "Classes/Engine/AQRecorder.h"
#include "Classes/Engine/CharacterModeListenAnimation.h"
#include "Classes/Engine/RandomRepeatedAnimation.h"
#include "Classes/Engine/RecordingAnimation.h"
#include "Classes/Engine/RepeatedAnimation.h"
#include "Classes/Engine/RepeatedAnimationUntillSoundEnds.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/SpeakHereController.h"
#include "Classes/Engine/SwingingAnimation.h"
#include "Classes/Engine/TalkAnimation.h"
#include "Classes/Scenes/TavrinViewController.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Store/TavStatus.h"
#include "Classes/fft/SoundProcessing.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FakeAudioDevice.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/TouchEvent.h"
#include "Platform/UI/View.h"
#include "Support/EventLog.h"
#include "Support/SharedState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace product {

using platform::Clock;
using platform::RunLoop;
using Animation = std::shared_ptr<SoundAnimation>;

// The scene with its protected parts reachable by the tests.
class ProductScene : public TavrinViewController {
public:
    struct Played {
        double time;
        Animation animation;
    };
    std::vector<Played> played; // every animation the gate let through, after the scene's swaps

    std::vector<std::string> playedFolders() const
    {
        std::vector<std::string> folders;
        for (const Played& p : played)
            folders.push_back(p.animation->imagesFolderName());
        return folders;
    }
    bool wasPlayed(const Animation& animation) const
    {
        for (const Played& p : played)
            if (p.animation == animation)
                return true;
        return false;
    }
    // When the animation last started; -1 when it never did.
    double lastStart(const Animation& animation) const
    {
        double time = -1;
        for (const Played& p : played)
            if (p.animation == animation)
                time = p.time;
        return time;
    }

    using MimbletViewController::animationDidFinish;
    using TavrinViewController::characterAnimationDidFinish;
    using TavrinViewController::playCharacterRandomAnimation;
    using TavrinViewController::shouldListenDuringAnimation;
    using TavrinViewController::shouldResetIdleAnimationTimer;
    using TavrinViewController::shouldStopPlayingAudioAfterAnimation;
    using TavrinViewController::startCharacterAnimationRecording;
    using TavrinViewController::stopCharacterAnimationRecording;

protected:
    Animation playCharacterAnimation(const Animation& animation) override
    {
        Animation chosen = TavrinViewController::playCharacterAnimation(animation);
        if (chosen)
            played.push_back({Clock::monotonic(), chosen});
        return chosen;
    }
};

class ProductSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::useManual();
        platform::Random::seed(11);
        platform::Paths::setResources(TAVRIN_RESOURCES);
        device = &platform::AudioEngine::shared().installFakeDevice();
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
        status = std::make_shared<TavStatus>();
    }

    void TearDown() override
    {
        scene.reset();
        RunLoop::main().runFor(0.5);
        // Some tests set the scene up again within one test.
        SharedState::reset();
    }

    // Loads the scene's view, which loads the table and (as after a launch by URL) builds the views at
    // once; the dog starts listening in the reading mode.
    void start()
    {
        scene = MimbletViewController::create<ProductScene>();
        scene->setTavStatus(status);
        scene->setDidStartViaOpenURL(true);
        scene->view();
    }

    static std::vector<std::string> folder(const std::string& name)
    {
        return SoundAnimation::getImagesFromFolder(name, "jpg");
    }
    std::string pose(int index) const { return scene->animDefault()->images().at(size_t(index)); }

    bool current(const Animation& animation) const { return animation && scene->currAnimation() == animation; }
    bool running(const Animation& animation) const { return current(animation) && !animation->animationPaused(); }
    // Runs the clock until the animation is no longer running (at most `limit` seconds); answers the time taken.
    double runUntilDone(const Animation& animation, double limit = 30)
    {
        double start = Clock::monotonic();
        RunLoop::main().runUntil([&] { return !running(animation); }, limit);
        return Clock::monotonic() - start;
    }
    std::vector<std::string> touchesLogged() const
    {
        std::vector<std::string> names;
        for (const LoggedEvent& e : readEventLog())
            if (e.event == "UITouches")
                names.push_back(e.args.at("touches"));
        return names;
    }
    AQRecorder& recorder() const { return *scene->audioController()->recorder(); }
    AQPlayer& player() const { return *scene->audioController()->player(); }
    SoundProcessing& processor() const { return *recorder().GetSoundProcessing(); }
    double now() const { return Clock::monotonic(); }

    // A finger on the character: down at `from`, moved through `points` (0.05 s apart, the first 0.15 s
    // after touch-down), lifted at the last point unless `lift` is false.
    std::shared_ptr<platform::Touch> drag(platform::Point from, const std::vector<platform::Point>& points,
        bool lift = true)
    {
        auto touch = std::make_shared<platform::Touch>(scene->myAnimatedView(), from, now());
        platform::TouchSet set{touch};
        scene->touchesBegan(set, platform::TouchEvent(set, now()));
        RunLoop::main().runFor(0.1);
        for (platform::Point p : points) {
            RunLoop::main().runFor(0.05);
            touch->update(platform::TouchPhase::Moved, p, now());
            scene->touchesMoved(set, platform::TouchEvent(set, now()));
        }
        if (lift) {
            touch->update(platform::TouchPhase::Ended, points.empty() ? from : points.back(), now());
            scene->touchesEnded(set, platform::TouchEvent(set, now()));
        }
        return touch;
    }
    void tap(platform::Point point) { scene->processTouchWithPoint(point); }
    template <typename V> static platform::Point centre(const std::shared_ptr<V>& zone)
    {
        return zone->frame().center();
    }
    // Lets what plays now end and the dog settle into its idle loop.
    void settle()
    {
        if (Animation current = scene->currAnimation())
            runUntilDone(current);
        RunLoop::main().runFor(0.5);
    }

    platform::FakeAudioDevice* device = nullptr;
    std::shared_ptr<TavStatus> status;
    std::shared_ptr<ProductScene> scene;
};

} // namespace product

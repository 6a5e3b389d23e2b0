#pragma once

// A small bundle of generated frames in a temporary folder, the manual clock and a scripted owner, for the
// tests of the animation subclasses (loops, swings, modes, replays, punches and the like).

#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Engine/SoundAnimationDelegate.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace variants_test {

namespace fs = std::filesystem;

// A frame's red channel tells its index (steps of 6, so that JPEG's small errors do not matter).
inline std::shared_ptr<platform::Image> indexedImage(int index, int width = 8, int height = 8)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 128);
    for (size_t p = 0; p < size_t(width) * height; ++p) {
        rgba[p * 4] = static_cast<uint8_t>(index * 6 + 3);
        rgba[p * 4 + 3] = 255;
    }
    return std::make_shared<platform::Image>(width, height, std::move(rgba));
}

inline int frameIndexOf(const std::shared_ptr<platform::Image>& image)
{
    if (!image)
        return -1;
    return image->pixels()[0] / 6;
}

// What the owner's player does: sounds asked for, finishes reported, and whether it plays right now.
class ScriptedOwner : public SoundAnimationDelegate {
public:
    void animationDidFinish(SoundAnimation* animation) override
    {
        finished.push_back(platform::Clock::monotonic());
        lastFinished = animation;
    }
    bool animationPlaySound(const std::string& path) override
    {
        sounds.push_back({platform::Clock::monotonic(), fs::path(path).stem().string()});
        return starts;
    }
    bool animationIsAudioPlaying() override { return playing && playing(); }

    struct Sound {
        double time;
        std::string name;
    };
    std::function<bool()> playing;
    bool starts = true; // the player accepts the sound
    std::vector<double> finished;
    SoundAnimation* lastFinished = nullptr;
    std::vector<Sound> sounds;
};

class AnimationVariantsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual();
        bundle = fs::temp_directory_path()
            / ("variants-test-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(bundle);
        fs::create_directories(bundle / "SoundsTav");
        platform::Paths::setResources(bundle.string());
    }

    void TearDown() override
    {
        for (auto& animation : animations)
            animation->setAnimationPaused(true);
        platform::RunLoop::main().runFor(0.2);
        animations.clear();
        fs::remove_all(bundle);
    }

    // `count` JPEG frames in the tablet folder `name`, frame i showing index firstIndex + i.
    void makeFolder(const std::string& name, int count, int firstIndex = 0)
    {
        fs::path folder = bundle / "AnimationsTavIpad" / name;
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "%s_%04d.jpg", name.c_str(), i);
            std::vector<uint8_t> jpeg = indexedImage(firstIndex + i)->jpegData(1.0);
            ASSERT_FALSE(jpeg.empty());
            std::ofstream(folder / file, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
    }

    void makeSounds(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            std::ofstream(bundle / "SoundsTav" / (name + ".wav")) << "RIFF";
    }

    // Keeps the animation for the test and makes the owner its delegate.
    template <class Animation> std::shared_ptr<Animation> adopt(std::shared_ptr<Animation> animation)
    {
        animation->setDelegate(&owner);
        animations.push_back(animation);
        return animation;
    }

    int shown() const { return frameIndexOf(view->image()); }

    // What the view shows in the middle of each of the next `steps` frame periods.
    std::vector<int> timeline(int steps)
    {
        std::vector<int> frames;
        for (int i = 0; i < steps; ++i) {
            platform::RunLoop::main().runFor(0.05);
            frames.push_back(shown());
            platform::RunLoop::main().runFor(0.05);
        }
        return frames;
    }

    // The frames drawn from now until the animation reports its finish (the first one being what is shown
    // now), one per frame period; gives up after `maxSteps` periods.
    std::vector<int> framesUntilFinished(int maxSteps = 600)
    {
        std::vector<int> frames{shown()};
        size_t finishes = owner.finished.size();
        for (int i = 0; i < maxSteps && owner.finished.size() == finishes; ++i) {
            view->setImage(nullptr);
            platform::RunLoop::main().runFor(0.1);
            if (owner.finished.size() == finishes && view->image())
                frames.push_back(shown());
        }
        return frames;
    }

    // Seeds the random source so that the next draw modulo `modulus` is `wanted`.
    static void seedForDraw(uint32_t modulus, uint32_t wanted)
    {
        for (uint64_t seed = 1;; ++seed) {
            platform::Random::seed(seed);
            if (platform::Random::next() % modulus == wanted) {
                platform::Random::seed(seed);
                return;
            }
        }
    }

    // A play stopped after `playedFor` seconds (negative: no play), then a replay, and what it showed and
    // asked for until it finished.
    struct ReplayCase {
        const char* what;
        double playedFor;
        std::vector<int> frames;
        std::vector<double> soundTimes; // after the replay
    };

    void expectReplay(SoundAnimation& animation, const ReplayCase& c)
    {
        SCOPED_TRACE(c.what);
        if (c.playedFor >= 0) {
            animation.play(view.get());
            platform::RunLoop::main().runFor(c.playedFor);
            // Stopped where it is, so that the replay's clock starts afresh.
            animation.setAnimationPaused(true);
            platform::RunLoop::main().runFor(0.1);
        }
        owner.sounds.clear();
        double start = platform::Clock::monotonic();
        animation.play(view.get());
        EXPECT_EQ(framesUntilFinished(), c.frames);
        expectSoundTimes(start, c.soundTimes);
    }

    // The sounds asked for came at these times after `start`.
    void expectSoundTimes(double start, const std::vector<double>& expected) const
    {
        ASSERT_EQ(owner.sounds.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(owner.sounds[i].time - start, expected[i], 1e-9) << "sound " << i;
    }

    std::vector<std::string> soundNames() const
    {
        std::vector<std::string> names;
        for (const auto& sound : owner.sounds)
            names.push_back(sound.name);
        return names;
    }

    fs::path bundle;
    ScriptedOwner owner;
    std::shared_ptr<platform::ImageView> view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 768, 1024));
    std::vector<std::shared_ptr<SoundAnimation>> animations;
};

// 0, 1, ..., n - 1.
inline std::vector<int> range(int from, int to)
{
    std::vector<int> frames;
    for (int i = from; i < to; ++i)
        frames.push_back(i);
    return frames;
}

inline std::vector<int> concat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace variants_test

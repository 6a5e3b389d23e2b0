// Frames decoded and shown through the shared frame cache, cold and warm, and the cache's memory once it
// is at its limit, for full-screen tablet frames (768 x 1024 JPEG).
#include "Classes/Engine/MemImageCache.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 768;
constexpr int kHeight = 1024;
// More frames than the 100 MiB tablet cache holds (3 MiB each).
constexpr int kFrameCount = 48;
const char* const kFolder = "bench_frames";

// A temporary bundle with one tablet frame folder, made once per run.
class FrameBundle {
public:
    static FrameBundle& shared()
    {
        static FrameBundle bundle;
        return bundle;
    }

    const std::vector<std::string>& frames() const { return m_frames; }

    ~FrameBundle()
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

private:
    FrameBundle()
    {
        m_root = fs::temp_directory_path() / ("frames-bench-" + std::to_string(::getpid()));
        fs::path folder = m_root / "AnimationsTavIpad" / kFolder;
        fs::create_directories(folder);
        platform::Screen::configure("tablet");
        platform::Paths::setResources(m_root.string());
        platform::Paths::setHome((m_root / "home").string());
        for (int i = 0; i < kFrameCount; ++i) {
            std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                    p[0] = static_cast<uint8_t>(x + i * 5);
                    p[1] = static_cast<uint8_t>(y ^ x);
                    p[2] = static_cast<uint8_t>((x * y) >> 6);
                    p[3] = 255;
                }
            std::vector<uint8_t> jpeg = platform::Image(kWidth, kHeight, std::move(rgba)).jpegData(0.8);
            char name[64];
            std::snprintf(name, sizeof name, "%s_%04d.jpg", kFolder, i + 1);
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
        m_frames = SoundAnimation::getImagesFromFolder(kFolder, "jpg");
    }

    fs::path m_root;
    std::vector<std::string> m_frames;
};

// Every frame a cache miss: decoded from its file, cached, and shown.
void BM_FramesCold(benchmark::State& state)
{
    const auto& frames = FrameBundle::shared().frames();
    platform::ImageView view(platform::Rect(0, 0, kWidth, kHeight));
    size_t i = 0;
    for (auto _ : state) {
        SoundAnimation::clearStaticContent();
        view.setImage(SoundAnimation::loadCachedImageWithPath(frames[i++ % frames.size()]));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    SoundAnimation::clearStaticContent();
}
BENCHMARK(BM_FramesCold)->Unit(benchmark::kMillisecond);

// A replayed animation whose frames are all cached: lookups only.
void BM_FramesWarm(benchmark::State& state)
{
    const auto& all = FrameBundle::shared().frames();
    std::vector<std::string> frames(all.begin(), all.begin() + 24);
    SoundAnimation::clearStaticContent();
    for (const auto& frame : frames)
        SoundAnimation::loadCachedImageWithPath(frame);
    platform::ImageView view(platform::Rect(0, 0, kWidth, kHeight));
    size_t i = 0;
    for (auto _ : state)
        view.setImage(SoundAnimation::loadCachedImageWithPath(frames[i++ % frames.size()]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["cached_frames"] = static_cast<double>(SoundAnimation::imageCache()->count());
    SoundAnimation::clearStaticContent();
}
BENCHMARK(BM_FramesWarm);

// The animation clock itself drawing a warm cached animation: one tick per iteration.
void BM_AnimationTickWarm(benchmark::State& state)
{
    const auto& all = FrameBundle::shared().frames();
    platform::RunLoop::bindMainToCurrentThread();
    platform::Clock::useManual();
    auto animation = std::make_shared<SoundAnimation>(kFolder, std::nullopt);
    animation->setImages(std::vector<std::string>(all.begin(), all.begin() + 24));
    animation->setIsCachedAnimation(true);
    animation->setRepeatCount(0);
    SoundAnimation::clearStaticContent();
    animation->loadAllImagesIntoCacheNow();
    platform::ImageView view(platform::Rect(0, 0, kWidth, kHeight));
    animation->play(&view);
    for (auto _ : state)
        platform::RunLoop::main().runFor(SoundAnimation::kFrameInterval);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    animation->setAnimationPaused(true);
    platform::RunLoop::main().runFor(SoundAnimation::kFrameInterval);
    platform::Clock::useReal();
    SoundAnimation::clearStaticContent();
}
BENCHMARK(BM_AnimationTickWarm);

// More frames than fit: the cache stays at its limit, evicting the oldest frame for each new one.
void BM_CacheAtLimit(benchmark::State& state)
{
    const auto& frames = FrameBundle::shared().frames();
    SoundAnimation::clearStaticContent();
    for (const auto& frame : frames)
        SoundAnimation::loadCachedImageWithPath(frame);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SoundAnimation::loadCachedImageWithPath(frames[i++ % frames.size()]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    auto cache = SoundAnimation::imageCache();
    const double mib = 1024.0 * 1024.0;
    state.counters["limit_MiB"] = static_cast<double>(cache->maxBytesLimit()) / mib;
    state.counters["cached_MiB"] = static_cast<double>(cache->currentBytes()) / mib;
    state.counters["cached_frames"] = static_cast<double>(cache->count());
    SoundAnimation::clearStaticContent();
}
BENCHMARK(BM_CacheAtLimit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#include "Classes/Engine/MemImageCache.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Screen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An image of width x height points: 4 bytes per point to the cache.
std::shared_ptr<platform::Image> imageOf(int width, int height, double scale = 1.0)
{
    return std::make_shared<platform::Image>(width, height,
        std::vector<uint8_t>(static_cast<size_t>(width * height * 4), 0), scale);
}

std::vector<std::string> cachedKeys(MemImageCache& cache, const std::vector<std::string>& keys)
{
    std::vector<std::string> present;
    for (const auto& key : keys)
        if (cache.getImage(key))
            present.push_back(key);
    return present;
}

TEST(MemImageCacheTest, EvictsOldestAddedFirstKeepingTheNewImageRoomFree)
{
    // Images of 12 bytes under a 40-byte limit: the third addition counts 36, sees 36 + 12 > 40 and
    // evicts the oldest, so two stay although three would fit.
    MemImageCache cache(40);
    EXPECT_EQ(MemImageCache::getImageMemBytes(*imageOf(3, 1)), 12);
    cache.addImage(imageOf(3, 1), "a");
    cache.addImage(imageOf(3, 1), "b");
    EXPECT_EQ(cache.currentBytes(), 24);
    cache.getImage("a"); // a hit does not protect a key without LRU
    cache.addImage(imageOf(3, 1), "c");
    EXPECT_EQ(cachedKeys(cache, {"a", "b", "c"}), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(cache.currentBytes(), 24);

    // An already cached key changes nothing and is not counted twice; no image adds nothing.
    auto before = cache.getImage("b");
    cache.addImage(imageOf(3, 1), "b");
    cache.addImage(nullptr, "d");
    EXPECT_EQ(cache.getImage("b"), before);
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.currentBytes(), 24);

    // An image larger than the limit empties the cache and is stored all the same.
    cache.addImage(imageOf(12, 1), "huge");
    EXPECT_EQ(cachedKeys(cache, {"b", "c", "huge"}), (std::vector<std::string>{"huge"}));
    EXPECT_EQ(cache.currentBytes(), 48);
}

TEST(MemImageCacheTest, LeastRecentlyUsedModeProtectsHits)
{
    MemImageCache cache(40);
    cache.setUseLRU(true);
    cache.addImage(imageOf(3, 1), "a");
    cache.addImage(imageOf(3, 1), "b");
    cache.getImage("a");
    cache.addImage(imageOf(3, 1), "c");
    EXPECT_EQ(cachedKeys(cache, {"a", "b", "c"}), (std::vector<std::string>{"a", "c"}));
}

TEST(MemImageCacheTest, SizeIsInPointsAndClearingResetsTheTotal)
{
    EXPECT_EQ(MemImageCache::getImageMemBytes(*imageOf(640, 960, 2.0)), 320 * 480 * 4);

    MemImageCache cache(100);
    cache.addImage(imageOf(2, 2), "a");
    cache.addImage(imageOf(2, 2), "b");
    cache.clearAll();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.currentBytes(), 0);
    for (const char* key : {"c", "d", "e"})
        cache.addImage(imageOf(2, 2), key);
    EXPECT_EQ(cache.count(), 3u) << "an emptied cache fills up again";

    cache.removeLastObjectAndSetMemoryBarrier();
    EXPECT_EQ(cachedKeys(cache, {"c", "d", "e"}), (std::vector<std::string>{"d", "e"}));
    EXPECT_EQ(cache.maxBytesLimit(), 32);
}

TEST(MemImageCacheTest, AFrameLoadedFromTwoThreadsAtOnce)
{
    namespace fs = std::filesystem;
    fs::path bundle = fs::temp_directory_path() / ("cache-test-" + std::to_string(::getpid()));
    fs::create_directories(bundle / "eat");
    std::string path = (bundle / "eat" / "eat_0001.png").string();
    ASSERT_TRUE(imageOf(8, 8)->writePng(path));

    for (int round = 0; round < 20; ++round) {
        SoundAnimation::clearStaticContent();
        std::atomic<bool> go{false};
        std::shared_ptr<platform::Image> results[2];
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                results[t] = SoundAnimation::loadCachedImageWithPath(path);
            });
        go = true;
        // A memory warning on the main thread meanwhile must not pull the cache from under the loaders.
        SoundAnimation::clearStaticContent();
        for (auto& thread : threads)
            thread.join();
        ASSERT_NE(results[0], nullptr);
        ASSERT_NE(results[1], nullptr);
        EXPECT_EQ(results[0]->size(), (platform::Size{8, 8}));
    }
    SoundAnimation::loadCachedImageWithPath(path);
    SoundAnimation::loadCachedImageWithPath(path);
    auto cache = SoundAnimation::imageCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_EQ(cache->currentBytes(), 8 * 8 * 4);
    fs::remove_all(bundle);
}

// Four threads fetch and add 200 frames at once in a cache that holds 20, so it evicts all the time, in
// both eviction orders, while a fifth clears it now and then: every hit is the frame of its key, and what
// the cache counts is what it holds.
TEST(MemImageCacheThreads, ManyFramesFromSeveralThreads)
{
    constexpr int kFrames = 200;
    const int64_t frameBytes = 16 * 16 * 4;
    std::vector<std::shared_ptr<platform::Image>> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(imageOf(16, 16));
    for (bool lru : {false, true}) {
        SCOPED_TRACE(lru ? "least recently used" : "oldest added");
        MemImageCache cache(20 * frameBytes);
        cache.setUseLRU(lru);
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0}, hits{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                while (!go)
                    std::this_thread::yield();
                for (int round = 0; round < 20; ++round) {
                    for (int n = 0; n < kFrames; ++n) {
                        int i = (n * (2 * t + 1) + round) % kFrames;
                        std::string key = "frames/frame_" + std::to_string(i);
                        if (std::shared_ptr<platform::Image> image = cache.getImage(key)) {
                            hits += 1;
                            if (image != frames[size_t(i)])
                                wrong += 1;
                        } else {
                            cache.addImage(frames[size_t(i)], key);
                        }
                    }
                }
            });
        }
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 50; ++i) {
                cache.clearAll();
                std::this_thread::yield();
            }
        });
        go = true;
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(hits, 0);
        EXPECT_LE(cache.currentBytes(), 20 * frameBytes);
        EXPECT_EQ(cache.currentBytes(), int64_t(cache.count()) * frameBytes);
    }
}

} // namespace

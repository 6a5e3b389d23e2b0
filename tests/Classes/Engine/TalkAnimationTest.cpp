/*
 * Tests TalkAnimation, which turns a list of loudness values into mouth frames of a talk folder.
 * Each test writes sixteen tiny PNG frames into a fresh resource bundle, loads values with
 * setAudioChunks, and reads the chosen frame back either from the file name nextFramePath gives or
 * from the pixel drawn in an ImageView. Every frame carries its index twice, in its file name and
 * in its red channel, so both routes can be checked. Time runs on the manual clock, so ticks and
 * stalls happen exactly where a test puts them.
 */
#include "Classes/Engine/TalkAnimation.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Clock;
using platform::RunLoop;

namespace {

// A mouth frame whose red channel tells its index.
void writeMouth(const fs::path& path, int index)
{
    fs::create_directories(path.parent_path());
    std::vector<uint8_t> rgba(2 * 2 * 4, 255);
    for (size_t p = 0; p < 4; ++p)
        rgba[p * 4] = static_cast<uint8_t>(index * 16);
    ASSERT_TRUE(platform::Image(2, 2, rgba).writePng(path.string()));
}

std::string frameName(int index)
{
    char name[32];
    // Four zero-padded digits, because mouthOf reads the last four characters of the stem:
    // "talk_0007" gives 7.
    std::snprintf(name, sizeof name, "talk_%04d", index);
    return name;
}

// The mouth index of a frame path ("…/talk_0012.png" → 12); -1 for none.
int mouthOf(const SoundAnimation::FramePath& path)
{
    if (!path)
        return -1;
    std::string stem = fs::path(*path).stem().string();
    return std::stoi(stem.substr(stem.size() - 4));
}

class TalkAnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::useManual();
        // The process id and test name make the folder unique to this test, and remove_all clears
        // anything a crashed run left in it.
        bundle = fs::temp_directory_path()
            / ("talk-test-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(bundle);
        for (int i = 0; i < TalkAnimation::kMouthFrames; ++i)
            writeMouth(bundle / "AnimationsTavIpad" / "talk" / (frameName(i) + ".png"), i);
        // Resources must point at the bundle before the animation is built, since the constructor
        // reads the talk folder.
        platform::Paths::setResources(bundle.string());
        talk = std::make_shared<TalkAnimation>(true);
    }

    void TearDown() override
    {
        // Pausing and running the loop briefly lets any scheduled tick finish before the animation
        // and its frames are deleted.
        talk->setAnimationPaused(true);
        RunLoop::main().runFor(0.2);
        talk.reset();
        fs::remove_all(bundle);
    }

    void load(std::vector<int32_t> bins, int32_t repeat = 0)
    {
        talk->setAudioChunks(bins.data(), static_cast<int32_t>(bins.size()), repeat);
    }

    int shown() const
    {
        std::shared_ptr<platform::Image> image = view->image();
        return image ? image->pixels()[0] / 16 : -1;
    }

    fs::path bundle;
    std::shared_ptr<TalkAnimation> talk;
    std::shared_ptr<platform::ImageView> view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 768, 1024));
};

TEST_F(TalkAnimationTest, MadeFromTheTalkFolderEndlessAndSilent)
{
    EXPECT_EQ(talk->imagesFolderName(), "talk");
    ASSERT_EQ(talk->images().size(), 16u);
    EXPECT_EQ(mouthOf(talk->images()[0]), 0);
    EXPECT_EQ(mouthOf(talk->images()[15]), 15);
    EXPECT_EQ(talk->repeatCount(), 0);
    EXPECT_FALSE(talk->soundFilenames().has_value());
    EXPECT_TRUE(talk->isTalkAnimationOutOfSoundBins()) << "no values before the first reply";
    EXPECT_EQ(mouthOf(talk->nextFramePath()), 0);

    // The plain form reads jpg frames of the same folder.
    std::ofstream(bundle / "AnimationsTavIpad" / "talk" / "talk_0000.jpg") << "x";
    // The no-argument form looks for jpg frames only, so it finds the one jpg and none of the
    // sixteen PNGs beside it.
    TalkAnimation jpg;
    ASSERT_EQ(jpg.images().size(), 1u);
    EXPECT_EQ(fs::path(jpg.images()[0]).extension(), ".jpg");
}

TEST_F(TalkAnimationTest, LoudnessChoosesTheMouthFrame)
{
    struct Row {
        int32_t level;
        int lowest, highest;
    };
    const std::vector<Row> rows{
        {-1, 1, 4},
        {0, 1, 4},
        {3000, 1, 4},
        {3999, 1, 4},
        {4000, 3, 3},
        {5000, 4, 4},
        {10023, 9, 9},
        {10024, 10, 10},
        {14423, 10, 10},
        {14424, 11, 11},
        {20000, 12, 12},
        {32023, 14, 14},
        {32024, 15, 15},
        {40000, 15, 15},
        {INT32_MAX, 15, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        // Records which mouths came up over 64 draws; the asserts run first, so the index is
        // within 0..15 when it is stored.
        bool seen[16] = {};
        for (int draw = 0; draw < 64; ++draw) {
            load({row.level});
            // The reset makes each draw start from the first value rather than where the previous
            // draw stopped.
            talk->resetTalkAnimation();
            int mouth = mouthOf(talk->nextFramePath());
            ASSERT_GE(mouth, row.lowest);
            ASSERT_LE(mouth, row.highest);
            seen[mouth] = true;
        }
        // Only quiet rows have a range, and every mouth from 1 to 4 must turn up; louder levels
        // each map to one frame, with each boundary pinned on both sides, e.g. 10023 gives 9 and
        // 10024 gives 10.
        if (row.lowest != row.highest) {
            for (int m = row.lowest; m <= row.highest; ++m)
                EXPECT_TRUE(seen[m]) << "a quiet chunk moves the mouth irregularly, also to " << m;
        }
    }
}

TEST_F(TalkAnimationTest, ValuesAreUsedOnceThenTheMouthStaysClosed)
{
    load({3000, 5000, 20000, 40000});
    int first = mouthOf(talk->nextFramePath());
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 4);
    // Each call uses up one value: 5000 gives 4, 20000 gives 12, 40000 gives 15, and
    // isTalkAnimationOutOfSoundBins turns true only once the last one is used.
    EXPECT_EQ(mouthOf(talk->nextFramePath()), 4);
    EXPECT_FALSE(talk->isTalkAnimationOutOfSoundBins());
    EXPECT_EQ(mouthOf(talk->nextFramePath()), 12);
    EXPECT_EQ(mouthOf(talk->nextFramePath()), 15);
    EXPECT_TRUE(talk->isTalkAnimationOutOfSoundBins());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mouthOf(talk->nextFramePath()), 0);
}

TEST_F(TalkAnimationTest, LoadingRepeatsTheTailAndKeepsThePosition)
{
    struct Row {
        std::vector<int32_t> buffer;
        int32_t count, repeat;
        std::vector<int32_t> expected;
    };
    // Repeat appends the last values again, capped at count: 2 appends 2,3, 5 appends all three
    // once, a negative repeat adds nothing; a count of zero or less still keeps the first value,
    // which a repeat then doubles.
    const std::vector<Row> rows{
        {{1, 2, 3}, 3, 5, {1, 2, 3, 1, 2, 3}},
        {{1, 2, 3}, 3, 2, {1, 2, 3, 2, 3}},
        {{1, 2, 3}, 3, 0, {1, 2, 3}},
        {{1, 2, 3}, 3, -4, {1, 2, 3}},
        {{7, 2, 3}, 0, 0, {7}},
        {{7, 2, 3}, -19, 0, {7}},
        {{7, 2, 3}, 0, 3, {7, 7}},
    };
    for (const Row& row : rows) {
        talk->setAudioChunks(row.buffer.data(), row.count, row.repeat);
        EXPECT_EQ(talk->audioChunks(), row.expected) << row.count << " " << row.repeat;
    }

    load({5000, 5000, 5000});
    talk->nextFramePath();
    talk->nextFramePath();
    // Loading keeps the read position: two values were used, so the next read takes the third new
    // value, 40000, mouth 15.
    load({9000, 20000, 40000});
    EXPECT_EQ(mouthOf(talk->nextFramePath()), 15) << "new values, same position: the caller resets";
    talk->resetTalkAnimation();
    EXPECT_EQ(mouthOf(talk->nextFramePath()), 8);
}

// One value per 0.1 s of playback, also when a tick comes late; a replay starts from the first value.
TEST_F(TalkAnimationTest, MouthFollowsTheClockAndReplaysFromTheStart)
{
    // One value per 0.1 s: at 0 s 5000 gives 4, at 0.15 s 6200 gives 6; the 0.25 s jump puts the
    // clock at 0.4 s, the fifth value 9300, mouth 9; at 0.5 s the last value 20000 gives 12.
    load({5000, 6200, 7200, 8200, 9300, 20000});
    talk->play(view.get());
    EXPECT_EQ(shown(), 4);
    RunLoop::main().runFor(0.15);
    EXPECT_EQ(shown(), 6);
    // The main thread stalls: the mouths of two values are skipped, the fifth value's is drawn.
    Clock::advance(0.25);
    RunLoop::main().runPending();
    EXPECT_EQ(shown(), 9);
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(shown(), 12);
    EXPECT_TRUE(talk->isTalkAnimationOutOfSoundBins());
    RunLoop::main().runFor(0.3);
    EXPECT_EQ(shown(), 0) << "closed after the last value";
    EXPECT_FALSE(talk->animationPaused()) << "runs until its owner stops it";

    talk->setAnimationPaused(true);
    RunLoop::main().runFor(0.2);
    talk->play(view.get());
    EXPECT_EQ(shown(), 4) << "replaying starts at the first value";
}

TEST_F(TalkAnimationTest, AShortFolderShowsItsWidestFrame)
{
    fs::path folder = bundle / "AnimationsTavIpad" / "smallmouth";
    for (int i = 0; i < 3; ++i)
        writeMouth(folder / (frameName(i) + ".png"), i);
    // With only three frames, 40000 (mouth 15) and 5000 (mouth 4) both fall back to frame 2, the
    // last one present; once the values run out the mouth closes at 0.
    TalkAnimation small(true, "smallmouth");
    EXPECT_EQ(small.imagesFolderName(), "smallmouth");
    std::vector<int32_t> bins{40000, 5000};
    small.setAudioChunks(bins.data(), 2, 0);
    EXPECT_EQ(mouthOf(small.nextFramePath()), 2);
    EXPECT_EQ(mouthOf(small.nextFramePath()), 2);
    EXPECT_EQ(mouthOf(small.nextFramePath()), 0);
}

} // namespace

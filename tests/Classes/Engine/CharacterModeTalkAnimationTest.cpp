#include "AnimationVariantsFixture.h"

#include "Classes/Engine/CharacterModeTalkAnimation.h"

using namespace variants_test;
using platform::RunLoop;

namespace {

class CharacterModeTalkAnimationTest : public AnimationVariantsTest {
protected:
    // Mouth frames per mode: reading shows indices 0 to 15, normal 16 to 31.
    void SetUp() override
    {
        AnimationVariantsTest::SetUp();
        makeFolder("talkReading", 16);
        makeFolder("talkNormal", 16, 16);
    }

    // Loudness values whose mouths are 4, 12, 15 and 4.
    static void load(TalkAnimation& talk)
    {
        std::vector<int32_t> bins{5000, 20000, 40000, 5000};
        talk.setAudioChunks(bins.data(), static_cast<int32_t>(bins.size()), 0);
    }

    // Plays, then moves to the middle of the first frame period, so that each step samples one frame.
    void playAndHalfAPeriod(TalkAnimation& talk)
    {
        talk.play(view.get());
        RunLoop::main().runFor(0.05);
    }

    // What the next tick draws; -1 when it draws nothing.
    int nextFrame()
    {
        view->setImage(nullptr);
        RunLoop::main().runFor(0.1);
        return shown();
    }
};

TEST_F(CharacterModeTalkAnimationTest, TheMouthComesFromTheCurrentModesFrames)
{
    const std::vector<std::string> folders{"talkReading", "talkNormal"};
    auto talk = adopt(std::make_shared<CharacterModeTalkAnimation>(folders));
    EXPECT_EQ(talk->imagesFolderName(), "talk");
    EXPECT_EQ(talk->repeatCount(), 0);
    ASSERT_EQ(talk->modeImages().size(), 2u);
    EXPECT_EQ(talk->images(), talk->modeImages()[0]);

    talk->setCurrentMode(1);
    EXPECT_EQ(talk->images(), talk->modeImages()[1]) << "the frame list is the mode's";
    load(*talk);
    playAndHalfAPeriod(*talk);
    EXPECT_EQ(shown(), 16 + 4);
    EXPECT_EQ(nextFrame(), 16 + 12);
    EXPECT_EQ(nextFrame(), 16 + 15);
    // The last value, then the closed mouth, of the reading mode.
    talk->setCurrentMode(0);
    EXPECT_EQ(nextFrame(), 4);
    EXPECT_EQ(nextFrame(), 0);

    // A mode without frames shows nothing, and the mouth comes back with a known mode.
    talk->setCurrentMode(3);
    EXPECT_EQ(nextFrame(), -1);
    EXPECT_EQ(nextFrame(), -1);
    talk->setCurrentMode(1);
    EXPECT_EQ(nextFrame(), 16);

    // The reset view gets the mode's closed mouth.
    auto resetView = std::make_shared<platform::ImageView>(platform::Rect(0, 0, 768, 1024));
    talk->setImageView(resetView.get());
    talk->setCurrentMode(0);
    talk->resetAnimation();
    EXPECT_EQ(frameIndexOf(resetView->image()), 0);
}

// With one mode the frame list is still a list of mouth frames, so the mouth moves.
TEST_F(CharacterModeTalkAnimationTest, OneModeStillMovesTheMouth)
{
    auto talk = adopt(std::make_shared<CharacterModeTalkAnimation>(std::vector<std::string>{"talkNormal"}));
    EXPECT_EQ(talk->images().size(), 16u);
    load(*talk);
    playAndHalfAPeriod(*talk);
    EXPECT_EQ(shown(), 16 + 4);
    for (int mouth : {12, 15, 4, 0})
        EXPECT_EQ(nextFrame(), 16 + mouth);
    talk->setAnimationPaused(true);
    RunLoop::main().runFor(0.1);

    // Made from one folder, its frames are the first mode's.
    auto single = adopt(CharacterModeTalkAnimation::animationWithFolder("talkReading", std::nullopt));
    ASSERT_EQ(single->modeImages().size(), 1u);
    EXPECT_EQ(single->modeImages()[0], single->images());
    load(*single);
    playAndHalfAPeriod(*single);
    EXPECT_EQ(shown(), 4);
    EXPECT_EQ(nextFrame(), 12);
}

} // namespace

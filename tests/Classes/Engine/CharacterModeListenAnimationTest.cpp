#include "AnimationVariantsFixture.h"

#include "Classes/Engine/CharacterModeListenAnimation.h"

using namespace variants_test;
using platform::RunLoop;

namespace {

class CharacterModeListenAnimationTest : public AnimationVariantsTest {
protected:
    std::shared_ptr<CharacterModeListenAnimation> listening()
    {
        makeFolder("listen", 4);
        auto animation = CharacterModeListenAnimation::animationWithFolder("listen", std::string());
        animations.push_back(animation);
        animation->setRepeatCount(0);
        return animation;
    }

    // Which ticks of the next `ticks` redraw the view, and with what.
    std::vector<int> redraws(int ticks)
    {
        std::vector<int> frames;
        for (int i = 0; i < ticks; ++i) {
            view->setImage(nullptr);
            RunLoop::main().runFor(0.1);
            frames.push_back(shown());
        }
        return frames;
    }
};

TEST_F(CharacterModeListenAnimationTest, ShowsTheFrameOfItsModeOnEverySecondTick)
{
    auto animation = listening();
    EXPECT_EQ(animation->images().size(), 3u);
    animation->setCurrentMode(2);
    animation->play(view.get());
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(redraws(4), (std::vector<int>{-1, 2, -1, 2}));

    // A change of mode shows at the next drawing step.
    animation->setCurrentMode(0);
    EXPECT_EQ(redraws(2), (std::vector<int>{-1, 0}));
    animation->setCurrentMode(1);
    EXPECT_EQ(redraws(2), (std::vector<int>{-1, 1}));
}

TEST_F(CharacterModeListenAnimationTest, AModeWithoutAFrameDrawsNothing)
{
    auto animation = listening();
    for (int32_t mode : {3, -1}) {
        SCOPED_TRACE(mode);
        animation->setCurrentMode(mode);
        view->setImage(nullptr);
        animation->play(view.get());
        EXPECT_EQ(shown(), -1);
        EXPECT_EQ(redraws(3), (std::vector<int>{-1, -1, -1}));
        EXPECT_FALSE(animation->animationPaused()) << "it keeps listening";
    }
}

} // namespace

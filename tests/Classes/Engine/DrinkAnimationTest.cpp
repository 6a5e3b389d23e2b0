#include "AnimationVariantsFixture.h"

#include "Classes/Engine/DrinkAnimation.h"

using namespace variants_test;

namespace {

using DrinkAnimationTest = AnimationVariantsTest;

TEST_F(DrinkAnimationTest, DrinkingPoursTheMilkAtItsFrame)
{
    makeFolder("drink", 20);
    makeSounds({"gulp"});
    for (bool bundled : {true, false}) {
        SCOPED_TRACE(bundled ? "with the pouring sound" : "without it");
        if (bundled)
            makeSounds({"pour_milk"});
        else
            fs::remove(bundle / "SoundsTav" / "pour_milk.wav");
        owner.sounds.clear();
        auto animation = adopt(DrinkAnimation::animationWithFolder("drink", "gulp"));
        animation->play(view.get());
        EXPECT_EQ(framesUntilFinished(), range(0, 20));
        std::vector<std::string> expected{"gulp"};
        if (bundled)
            expected.push_back("pour_milk");
        EXPECT_EQ(soundNames(), expected);
        if (bundled) {
            EXPECT_NEAR(owner.sounds[1].time - owner.sounds[0].time, 1.7, 1e-9);
        }
    }
}

} // namespace

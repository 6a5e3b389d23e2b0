#include "ProductSceneFixture.h"

namespace product {
namespace {

std::vector<std::string> repeated(const std::string& path, size_t count)
{
    return std::vector<std::string>(count, path);
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::string> range(const std::vector<std::string>& frames, size_t from, size_t to)
{
    return std::vector<std::string>(frames.begin() + long(from), frames.begin() + long(to));
}

// Every field plays the folder of its row, with its cache flag and its delegate; a left field plays the
// folder drawn for the dog's own right side, which is the screen's left.
TEST_F(ProductSceneTest, EachFieldPlaysItsFolderWithItsSettings)
{
    start();
    SoundAnimationDelegate* sceneDelegate = scene.get();
    struct Row {
        const char* name;
        Animation animation;
        const char* folder;
        bool cached;
        bool delegate;
        std::vector<std::string> sounds;
    };
    using S = std::vector<std::string>;
    const std::vector<Row> rows = {
        {"talk", scene->talkAnimation(), "talk", false, false, {}},
        {"listen", scene->listeningAnim(), "listen", false, false, {}},
        {"blink", scene->animBlink(), "blink", true, true, {}},
        {"phone blink", scene->animPhoneBlink(), "phone_blink", true, true, {}},
        {"default", scene->animDefault(), "default", false, false, {}},
        {"default newspaper", scene->animDefaultNewspaper(), "default", false, true, {}},
        {"pst", scene->animTavPst(), "pst", false, true, S{"newspaperPsst01"}},
        {"yadayada", scene->animTavYadayada(), "yadayada", false, true, S{"jadajada"}},
        {"swing", scene->animSwing(), "picture_swing", true, true, {}},
        {"swing newspaper", scene->animSwingImageNewspaper(), "picture_swing_newspaper", true, true, {}},
        {"ring", scene->animTavTelephoneRing(), "phone_ring", false, true, S{"phoneRing01"}},
        {"answer", scene->animTavTelephoneAnswer(), "phone_answer", false, true, S{"phoneAnswer"}},
        {"drop", scene->animTavTelephoneDrop(), "phone_drop", false, true, S{"phoneDrop02"}},
        {"yes", scene->animTavTelephoneAnwers().at(0), "phone_yes", false, true, S{"yes01"}},
        {"no", scene->animTavTelephoneAnwers().at(1), "phone_no", false, true, S{"no01"}},
        {"silly", scene->animTavTelephoneAnwers().at(2), "phone_sillyface", false, true, S{"sillyface01"}},
        {"ho", scene->animTavTelephoneAnwers().at(3), "phone_ho", false, true, S{"phoneLaugh"}},
        {"idle 0", scene->animReadingIdleAnimations().at(0), "readingIdle", false, true, S{"readingHoho"}},
        {"idle 4", scene->animReadingIdleAnimations().at(4), "readingIdle", false, true, S{"readingHmm"}},
        {"ring newspaper", scene->animTavTelephoneRingNewspaper(), "phone_ring_newspaper", false, true,
            S{"phoneRing01"}},
        {"poke head 1", scene->animTavHeadPoke1(), "poke_head1", false, true, S{"pokeHead03"}},
        {"poke head 2", scene->animTavHeadPoke2(), "poke_head2", false, true, S{"pokeHead04"}},
        {"swipe left", scene->animTavHeadSwipeLeft(), "swipe_right", true, true,
            S{"swipe03", "swipe01", "swipe03", "swipe04"}},
        {"swipe right", scene->animTavHeadSwipeRight(), "swipe_left", true, true,
            S{"swipe04", "swipe02", "swipe03", "swipe04"}},
        {"tickling", scene->animTavTickling(), "tickling", false, true, S{"petting01", "petting02"}},
        {"belly", scene->animTavPokeBelly(), "poke_belly", true, true, S{"pokeStomack01"}},
        {"right arm", scene->animTavRightArm(), "poke_left_arm", false, true, S{"harassArm"}},
        {"left arm", scene->animTavLeftArm(), "poke_right_arm", false, true, S{"harassArm"}},
        {"right leg", scene->animTavRightLeg(), "poke_left_leg", false, true, S{"harass01", "harass02"}},
        {"left leg", scene->animTavLeftLeg(), "poke_right_leg", false, true, S{"harass01", "harass02"}},
        {"fold", scene->animTavNewspaperFold(), "newspaper_fold", false, true, S{"newspaperFold01"}},
        {"open", scene->animTavNewspaperOpen(), "newspaper_open", false, true, S{"newspaperOpen01"}},
        {"picture", scene->animTavPokePictureBreak(), "picture_break", false, true, S{"pictureBreak01"}},
        {"picture newspaper", scene->animTavPokePictureBreakNewspaper(), "picture_break_newspaper", false, true,
            S{"pictureBreak01"}},
        {"newspaper left leg", scene->animTavNewspaperLeftLeg(), "newspaper_right_leg", false, true,
            S{"harass01", "harass02"}},
        {"newspaper right leg", scene->animTavNewspaperRightLeg(), "newspaper_left_leg", false, true,
            S{"harass01", "harass02"}},
        {"turn page", scene->animTavNewspaperTurnPage(), "newspaper_turn", false, true, S{"newspaperTurn01"}},
        {"newspaper poke", scene->animTavNewspaperPoke(), "newspaper_poke", false, true, S{"newspaperPoke01"}},
        {"snoring", scene->animTavSnoring(), "snoring", false, true,
            S{"snoring01", "snoring02", "snoring03", "snoring04", "snoring05"}},
        {"bottle", scene->animTavDrinkBottle(), "bottle", false, true, S{"bottleStart01"}},
        {"can", scene->animTavEatCan(), "can", false, true, S{"eatCanStart01"}},
        {"burp", scene->animTavBurp(), "burp", false, true,
            S{"burp01", "burp03", "burp04", "burp06", "burp08", "burp09", "burp10", "burp11", "burp12"}},
        {"burp newspaper", scene->animTavBurpNewspaper(), "burp", false, true,
            S{"burp01", "burp03", "burp04", "burp06", "burp08", "burp09", "burp10", "burp11", "burp12"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.animation);
        EXPECT_EQ(row.animation->imagesFolderName(), row.folder);
        EXPECT_EQ(row.animation->isCachedAnimation(), row.cached);
        EXPECT_EQ(row.animation->delegate() == sceneDelegate, row.delegate);
        EXPECT_EQ(row.animation->soundFilenames().value_or(S{}), row.sounds);
        for (const std::string& path : row.animation->soundIDs())
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    EXPECT_EQ(scene->animations(), std::vector<Animation>{scene->animBlink()});
    EXPECT_TRUE(scene->recAnimation());
    EXPECT_EQ(scene->recAnimation()->delegate(), sceneDelegate);
}

// Tails hold the pose the animation leads to; splices repeat a part of a folder or put another folder
// between two poses.
TEST_F(ProductSceneTest, FrameListsAfterTailsAndSplices)
{
    start();
    const std::string normal = pose(0), reading = pose(1);
    const std::vector<std::string> tickling = folder("tickling");
    ASSERT_GE(tickling.size(), 7u);
    const std::vector<std::string> burpNewspaper = folder("burp_newspaper");
    ASSERT_GE(burpNewspaper.size(), 4u);

    struct Row {
        const char* name;
        Animation animation;
        std::vector<std::string> frames;
    };
    const Row rows[] = {
        {"default newspaper", scene->animDefaultNewspaper(), {reading}},
        {"yadayada", scene->animTavYadayada(), joined({folder("yadayada"), repeated(reading, 3)})},
        {"swing", scene->animSwing(), joined({folder("picture_swing"), {normal}})},
        {"swing newspaper", scene->animSwingImageNewspaper(), joined({folder("picture_swing_newspaper"), {reading}})},
        {"ring", scene->animTavTelephoneRing(), joined({folder("phone_ring"), repeated(normal, 5)})},
        {"answer", scene->animTavTelephoneAnswer(), folder("phone_answer")},
        {"drop", scene->animTavTelephoneDrop(), joined({folder("phone_drop"), repeated(normal, 5)})},
        {"ring newspaper", scene->animTavTelephoneRingNewspaper(),
            joined({folder("phone_ring_newspaper"), repeated(reading, 5)})},
        {"poke head", scene->animTavHeadPoke1(), joined({folder("poke_head1"), repeated(normal, 4)})},
        {"picture", scene->animTavPokePictureBreak(), joined({folder("picture_break"), repeated(normal, 3)})},
        {"picture newspaper", scene->animTavPokePictureBreakNewspaper(),
            joined({folder("picture_break_newspaper"), repeated(reading, 3)})},
        {"bottle", scene->animTavDrinkBottle(), joined({folder("bottle"), repeated(normal, 12)})},
        {"can", scene->animTavEatCan(), joined({folder("can"), repeated(normal, 5)})},
        // Folder frames 2 to 5 twice in a row.
        {"tickling", scene->animTavTickling(),
            joined({range(tickling, 0, 6), range(tickling, 2, 6), range(tickling, 6, tickling.size())})},
        {"burp newspaper", scene->animTavBurpNewspaper(), joined({{reading}, burpNewspaper, {reading}})},
        {"burp", scene->animTavBurp(), folder("burp")},
        {"left arm", scene->animTavLeftArm(), folder("poke_right_arm")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.animation->images(), row.frames);
    }
    // The repeat end of the tickling is folder frame 6, reached after the doubled part.
    EXPECT_EQ(scene->animTavTickling()->images().at(10), tickling.at(6));
}

// The loops and sound frames of each row.
TEST_F(ProductSceneTest, LoopAndSoundFrameSettings)
{
    start();
    const auto& bottle = scene->animTavDrinkBottle();
    EXPECT_EQ(std::vector<int32_t>({bottle->repeatStartFrame(), bottle->repeatEndFrame(), bottle->soundFrameStart(),
                  bottle->repeateSoundFrameStart(), bottle->endedSoundFrameStart(), bottle->minRepeatCount(),
                  bottle->variableRepeatCount()}),
        std::vector<int32_t>({29, 31, 6, 29, 32, 3, 4}));
    const auto& can = scene->animTavEatCan();
    EXPECT_EQ(std::vector<int32_t>({can->repeatStartFrame(), can->repeatEndFrame(), can->soundFrameStart(),
                  can->repeateSoundFrameStart(), can->endedSoundFrameStart(), can->minRepeatCount(),
                  can->variableRepeatCount()}),
        std::vector<int32_t>({28, 36, 1, 28, 37, 2, 4}));
    const auto& tickling = scene->animTavTickling();
    EXPECT_EQ(std::vector<int32_t>(
                  {tickling->repeatStartFrame(), tickling->repeatSoundStartFrame(), tickling->repeatEndFrame()}),
        std::vector<int32_t>({2, 2, 10}));
    EXPECT_TRUE(tickling->repeatStartFrameMode());
    for (const auto& [name, burp, start] :
        {std::tuple{"burp", scene->animTavBurp(), 2}, std::tuple{"burp newspaper", scene->animTavBurpNewspaper(), 1}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::vector<int32_t>({burp->loopStartFrame(), burp->loopEndFrame(), burp->repeatStartFrame()}),
            std::vector<int32_t>({start, 5, start}));
    }
    EXPECT_EQ(scene->animTavNewspaperTurnPage()->soundFrameStart(), 1);
    EXPECT_EQ(scene->listeningAnim()->repeatCount(), 0);
    EXPECT_FLOAT_EQ(scene->randomAnimationDelay(), 3.0f);
    EXPECT_EQ(scene->randomAnimationDelayAddedTime(), 2);
    EXPECT_EQ(scene->randomAnimationDelayVariableTime(), 8);
}

// After loading the dog reads: the still image is the reading pose, and the first idle step turns a page.
TEST_F(ProductSceneTest, LoadingLeavesTheDogReading)
{
    start();
    EXPECT_EQ(status->tavMode(), TavStatus::kModeReading);
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), pose(1));
    EXPECT_TRUE(current(scene->animTavNewspaperTurnPage()));
}

// A reading idle shows no frames of its own: the reading pose stays for as long as its sound is meant to.
TEST_F(ProductSceneTest, ReadingIdlesHoldTheReadingPoseForTheirLength)
{
    start();
    runUntilDone(scene->animTavNewspaperTurnPage());
    const double lengths[] = {0.7, 0.7, 1.5, 1.1, 1.2};
    ASSERT_EQ(scene->animReadingIdleAnimations().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Animation& idle = scene->animReadingIdleAnimations()[i];
        EXPECT_EQ(idle->images(), repeated(pose(1), size_t(lengths[i] * 10 + 0.5)));
        scene->playAnimation(idle);
        ASSERT_TRUE(running(idle));
        double took = runUntilDone(idle);
        EXPECT_NEAR(took, lengths[i], 1e-6);
        RunLoop::main().runFor(0.5);
    }
}

} // namespace
} // namespace product

namespace product {
namespace {

// A bundle without the dog's art (no frames, no sounds, no layout): the scene loads with its log lines
// and keeps running, taps and all, without touching frames that are not there.
TEST_F(ProductSceneTest, ABundleWithoutTheArtLoadsAndRuns)
{
    std::filesystem::path empty = std::filesystem::temp_directory_path()
        / ("product-empty-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    platform::Paths::setResources(empty.string());
    start();
    EXPECT_TRUE(scene->animDefault()->images().empty());
    EXPECT_TRUE(scene->animTavYadayada()->images().empty()) << "no tails without the poses";
    RunLoop::main().runFor(20);
    for (int mode : {1, 2, 0}) {
        scene->changeTavMode(mode);
        scene->touchDrink();
        scene->touchBurp();
        scene->touchTelephone();
        tap({300, 400});
        drag({500, 150}, {{540, 150}, {580, 150}});
        RunLoop::main().runFor(10);
    }
    scene.reset();
    std::filesystem::remove_all(empty);
}

} // namespace
} // namespace product

#include "ProductSceneFixture.h"

#include "Classes/Engine/QzTavAnalitics.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Platform/UI/Button.h"

#include <algorithm>

namespace product {
namespace {

std::shared_ptr<platform::Image> telephoneImage(const TavrinViewController& scene)
{
    return scene.btnTavTelephone()->imageForState(platform::ControlStateNormal);
}

// The phone tapped while reading: it rings behind the newspaper, the paper is folded, it rings again and
// is picked up; with nothing said the dog hangs up 7 s after picking up.
TEST_F(ProductSceneTest, ThePhoneCallFromReadingToHangingUp)
{
    start();
    settle();
    ASSERT_EQ(telephoneImage(*scene), platform::Image::named("phoneGreen-120.png"));
    scene->touchTelephone();
    ASSERT_TRUE(running(scene->animTavTelephoneRingNewspaper()));
    EXPECT_EQ(status->tavMode(), 0);

    runUntilDone(scene->animTavTelephoneRingNewspaper());
    ASSERT_TRUE(running(scene->animTavNewspaperFold()));
    EXPECT_EQ(status->tavMode(), 1);
    EXPECT_EQ(scene->animPending(), scene->animTavTelephoneRing().get());
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), pose(0));

    runUntilDone(scene->animTavNewspaperFold());
    ASSERT_TRUE(running(scene->animTavTelephoneRing()));
    EXPECT_EQ(scene->animPending(), nullptr);

    runUntilDone(scene->animTavTelephoneRing());
    ASSERT_TRUE(running(scene->animTavTelephoneAnswer()));
    double pickUp = now();
    EXPECT_EQ(status->tavMode(), 2);
    EXPECT_EQ(telephoneImage(*scene), platform::Image::named("phoneRed-120.png"));
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), pose(2));
    EXPECT_TRUE(RunLoop::main().hasPending(scene.get(), "hangUp"));

    RunLoop::main().runUntil([&] { return scene->wasPlayed(scene->animTavTelephoneDrop()); }, 20);
    EXPECT_NEAR(scene->lastStart(scene->animTavTelephoneDrop()) - pickUp, 7.0, 1e-6);
    EXPECT_EQ(status->tavMode(), 1);
    EXPECT_EQ(telephoneImage(*scene), platform::Image::named("phoneGreen-120.png"));
    // Meanwhile the idle steps on the phone were phone blinks.
    for (const auto& p : scene->played) {
        if (p.time > pickUp && p.time < pickUp + 7.0) {
            EXPECT_EQ(p.animation, scene->animPhoneBlink()) << p.animation->imagesFolderName();
        }
    }
}

// On the phone the listening pose, the reply and the phone answers each push the hang-up 7 s further;
// the hang-up waits while the dog listens.
TEST_F(ProductSceneTest, ExchangesOnThePhonePushTheHangUpOut)
{
    start();
    settle();
    scene->changeTavMode(2);
    RunLoop::main().runFor(5);
    scene->playAnimation(scene->animTavTelephoneAnwers()[1]);
    double answered = now();
    runUntilDone(scene->animTavTelephoneAnwers()[1]);
    double ended = now();
    RunLoop::main().runUntil([&] { return scene->wasPlayed(scene->animTavTelephoneDrop()); }, 20);
    EXPECT_GT(ended - answered, 1.0);
    EXPECT_NEAR(scene->lastStart(scene->animTavTelephoneDrop()) - ended, 7.0, 1e-6) << "7 s after the answer ended";

    settle();
    scene->changeTavMode(2);
    scene->playAnimation(scene->listeningAnim());
    ASSERT_TRUE(running(scene->listeningAnim()));
    scene->hangUp();
    EXPECT_EQ(status->tavMode(), 2) << "never while the user speaks";
    EXPECT_TRUE(RunLoop::main().hasPending(scene.get(), "hangUp"));
}

// Burp on the phone: the call ends at once, without the hang-up. Drink on the phone: the hang-up first,
// then the drink. Drink while reading: the newspaper is folded first.
TEST_F(ProductSceneTest, ButtonsLeaveTheModeTheirOwnWay)
{
    start();
    settle();
    scene->changeTavMode(2);
    scene->touchBurp();
    EXPECT_TRUE(running(scene->animTavBurp()));
    EXPECT_EQ(status->tavMode(), 1);
    EXPECT_FALSE(scene->wasPlayed(scene->animTavTelephoneDrop()));
    settle();

    scene->changeTavMode(2);
    scene->touchDrink();
    ASSERT_TRUE(running(scene->animTavTelephoneDrop()));
    EXPECT_EQ(status->tavMode(), 1);
    runUntilDone(scene->animTavTelephoneDrop());
    EXPECT_TRUE(running(scene->animTavDrinkBottle()));
    runUntilDone(scene->animTavDrinkBottle());

    scene->changeTavMode(0);
    scene->touchEat();
    ASSERT_TRUE(running(scene->animTavNewspaperFold()));
    runUntilDone(scene->animTavNewspaperFold());
    EXPECT_TRUE(running(scene->animTavEatCan()));
    EXPECT_EQ(status->tavMode(), 1);
    settle();

    scene->changeTavMode(0);
    scene->touchBurp();
    EXPECT_TRUE(running(scene->animTavBurpNewspaper()));
    EXPECT_EQ(status->tavMode(), 0) << "the dog burps behind the newspaper";
    runUntilDone(scene->animTavBurpNewspaper());
    // Each is logged once the button has acted: the mode it left is gone by then, unless it stayed.
    EXPECT_EQ(touchesLogged(),
        (std::vector<std::string>{"button_burp", "button_drink", "button_eat", "reading_button_burp"}));
}

// Folding the newspaper cannot be cut short; the hang-up can, and a drink waiting behind an interrupted
// hang-up is dropped rather than drunk at some later hang-up.
TEST_F(ProductSceneTest, TheFoldIsNeverCutShortAndAnInterruptedChainIsDropped)
{
    start();
    settle();
    scene->touchEat();
    ASSERT_TRUE(running(scene->animTavNewspaperFold()));
    tap(centre(scene->btnHead()));
    scene->touchTelephone();
    EXPECT_TRUE(running(scene->animTavNewspaperFold()));
    settle();
    scene->played.clear();

    scene->changeTavMode(2);
    scene->touchDrink();
    ASSERT_TRUE(running(scene->animTavTelephoneDrop()));
    tap(centre(scene->btnHead()));
    EXPECT_FALSE(running(scene->animTavTelephoneDrop()));
    EXPECT_EQ(scene->animPending(), nullptr);
    settle();
    scene->changeTavMode(2);
    scene->hangUp();
    ASSERT_TRUE(running(scene->animTavTelephoneDrop()));
    runUntilDone(scene->animTavTelephoneDrop());
    RunLoop::main().runFor(5);
    EXPECT_FALSE(scene->wasPlayed(scene->animTavDrinkBottle()));
}

// A tap on the folded newspaper while on the phone: the dog hangs up, then opens the newspaper.
TEST_F(ProductSceneTest, TheFoldedNewspaperOnThePhoneHangsUpThenOpens)
{
    start();
    settle();
    scene->changeTavMode(2);
    tap(centre(scene->btnTavNewsPaper()));
    ASSERT_TRUE(running(scene->animTavTelephoneDrop()));
    EXPECT_EQ(status->tavMode(), 1);
    runUntilDone(scene->animTavTelephoneDrop());
    EXPECT_TRUE(running(scene->animTavNewspaperOpen()));
    EXPECT_EQ(status->tavMode(), 0);
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), pose(1));
}

// Left alone in the normal mode the dog opens the newspaper after 15 s; 15 s later it falls asleep
// behind it, however many idle steps show the newspaper pose meanwhile, and it goes on snoring.
TEST_F(ProductSceneTest, QuietTimeOpensTheNewspaperThenSendsTheDogToSleep)
{
    start();
    settle();
    scene->changeTavMode(1);
    double quietFrom = scene->tavLastInteractionTime();
    RunLoop::main().runUntil([&] { return scene->wasPlayed(scene->animTavNewspaperOpen()); }, 40);
    double opened = scene->lastStart(scene->animTavNewspaperOpen());
    EXPECT_GT(opened - quietFrom, 15.0);
    EXPECT_LT(opened - quietFrom, 15.0 + 12.0) << "at an idle step soon after";
    EXPECT_EQ(status->tavMode(), 0);
    for (const auto& p : scene->played) {
        if (p.time > quietFrom && p.time < opened) {
            EXPECT_EQ(p.animation, scene->animBlink());
        }
    }

    double readingFrom = scene->tavLastInteractionTime();
    RunLoop::main().runUntil([&] { return scene->wasPlayed(scene->animTavSnoring()); }, 60);
    double asleep = scene->lastStart(scene->animTavSnoring());
    ASSERT_GT(asleep, 0);
    EXPECT_GT(asleep - readingFrom, 15.0);
    EXPECT_LT(asleep - readingFrom, 15.0 + 25.0);
    size_t poses = size_t(std::count_if(scene->played.begin(), scene->played.end(),
        [&](const auto& p) { return p.time > readingFrom && p.animation == scene->animDefaultNewspaper(); }));
    EXPECT_GT(poses, 0u) << "the newspaper pose came meanwhile";
    EXPECT_DOUBLE_EQ(scene->tavLastInteractionTime(), readingFrom);
    RunLoop::main().runFor(60);
    size_t snores = size_t(std::count_if(scene->played.begin(), scene->played.end(),
        [&](const auto& p) { return p.time > asleep && p.animation == scene->animTavSnoring(); }));
    EXPECT_GE(snores, 2u) << "it keeps snoring until someone interacts";
    EXPECT_EQ(status->tavMode(), 0);
}

// The idle step's choice by mode, by whether something played before, by the time since the last
// interaction and by whether the idle interval is over.
TEST_F(ProductSceneTest, IdleChoicesPerMode)
{
    struct Row {
        int mode;
        bool hasCurrent;
        double quiet;
        bool over;
        const char* folder;
    };
    const Row rows[] = {
        {1, true, 14.9, false, "blink"},
        {1, false, 2.0, true, "blink"},
        {1, true, 15.1, false, "newspaper_open"},
        {0, false, 30.0, false, "newspaper_turn"},
        {0, true, 15.1, true, "snoring"},
        {0, true, 14.9, true, "newspaper_turn"},
        {0, true, 14.9, false, "default"},
        {2, true, 30.0, true, "phone_blink"},
        {2, false, 1.0, false, "phone_blink"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + (row.hasCurrent ? " current " : " none ") + std::to_string(row.quiet)
            + (row.over ? " over" : ""));
        start();
        settle();
        scene->changeTavMode(row.mode == 0 ? 1 : 0);
        scene->changeTavMode(row.mode);
        double from = scene->tavLastInteractionTime();
        // Stops the idle loop: what plays next is the step's choice alone.
        scene->pauseAnimations();
        if (row.hasCurrent) {
            scene->playAnimation(scene->animBlink());
            runUntilDone(scene->animBlink());
        }
        RunLoop::main().runFor(from + row.quiet - now());
        scene->played.clear();
        scene->playCharacterRandomAnimation(row.over);
        ASSERT_EQ(scene->played.size(), 1u);
        EXPECT_EQ(scene->played[0].animation->imagesFolderName(), row.folder);
        scene.reset();
        RunLoop::main().runFor(0.5);
        platform::AudioSession::shared().resetForTesting();
    }
}

// Three touches on the reading dog within 15 s of each other fold the newspaper; a 15 s pause starts
// the count again.
TEST_F(ProductSceneTest, HarassingTheReaderFoldsTheNewspaper)
{
    struct Row {
        std::vector<double> gaps;
        bool folds;
    };
    const Row rows[] = {
        {{20.0, 10.0, 14.9}, true},
        {{20.0, 15.05, 5.0}, false},
        {{20.0, 1.0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folds);
        start();
        settle();
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
        for (double gap : row.gaps) {
            RunLoop::main().runFor(gap);
            if (Animation current = scene->currAnimation())
                runUntilDone(current, 5);
            tap(centre(scene->btnTavLeftLeg()));
        }
        EXPECT_EQ(running(scene->animTavNewspaperFold()), row.folds);
        EXPECT_EQ(status->tavMode(), row.folds ? 1 : 0);
        std::vector<std::string> logged = touchesLogged();
        ASSERT_EQ(logged.size(), row.gaps.size());
        EXPECT_EQ(logged.back(), row.folds ? "poke_left_leg" : "reading_poke_left_leg")
            << "the fold has already entered the normal mode when the touch is logged";
        scene.reset();
        RunLoop::main().runFor(0.5);
        platform::AudioSession::shared().resetForTesting();
    }
}

// The time in each mode goes to the event logger when the mode changes and when the scene pauses; the
// time while paused counts for no mode.
TEST_F(ProductSceneTest, TimeInModeLeavesOutThePause)
{
    start();
    settle();
    QzTavAnalitics& logger = QzTavAnalitics::sharedQzAnalitics();
    scene->changeTavMode(2);
    double telephoning = logger.timeStatsArmChairTelephoning();
    RunLoop::main().runFor(3);
    scene->pauseAnimations();
    EXPECT_NEAR(logger.timeStatsArmChairTelephoning() - telephoning, 3.0, 1e-6);
    RunLoop::main().runFor(100);
    scene->pauseAnimations(); // a pause while paused adds nothing
    EXPECT_NEAR(logger.timeStatsArmChairTelephoning() - telephoning, 3.0, 1e-6);
    scene->resetCharacterMode();
    EXPECT_EQ(status->tavMode(), 1);
    EXPECT_NEAR(logger.timeStatsArmChairTelephoning() - telephoning, 3.0, 1e-6);
}

// A recording with a phone call in it says so.
TEST_F(ProductSceneTest, ARecordingTellsWhetherItHoldsAPhoneCall)
{
    start();
    settle();
    for (bool call : {false, true}) {
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
        scene->startCharacterAnimationRecording();
        scene->changeTavMode(1);
        if (call)
            scene->playAnimation(scene->animTavTelephoneAnswer());
        scene->stopCharacterAnimationRecording();
        std::vector<LoggedEvent> events = readEventLog();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], (LoggedEvent{0, "VideoRecording", {{"containsTelephoneCall", call ? "YES" : "NO"}}}));
        settle();
    }
}

// With both social links set the about button shows info, Facebook, info, Twitter... once, 10.5 s for
// each info image and 1.5 s for each social one, ending on info; a pause stops it for good.
TEST_F(ProductSceneTest, TheAboutButtonsImageRotation)
{
    // The links come with the server's configuration.
    auto setAboutLinks = [](const std::string& facebook, const std::string& twitter) {
        AppsGridNews::sharedAppsGridNews()->updateAppsGridWithJSONStr(
            "{\"aboutFBUrl\": \"" + facebook + "\", \"aboutTWUrl\": \"" + twitter + "\"}");
    };
    scene = MimbletViewController::create<ProductScene>();
    scene->setTavStatus(status);
    scene->setDidStartViaOpenURL(true);
    setAboutLinks("https://facebook.example/dog", "https://twitter.example/dog");
    scene->view();
    const std::vector<std::string> expected = {"Info2Ipad.png", "facebookT25Ipad.png", "Info2Ipad.png",
        "twitterT25Ipad.png", "Info2Ipad.png", "facebookT25Ipad.png", "Info2Ipad.png", "twitterT25Ipad.png",
        "Info2Ipad.png"};
    EXPECT_EQ(scene->aboutImagesArray(), expected);
    auto shown = [&] { return scene->aboutButton()->imageForState(platform::ControlStateNormal); };
    double t = now();
    for (size_t i = 1; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        double wait = (i % 2 == 1) ? 10.5 : 1.5;
        RunLoop::main().runFor(t + wait - 0.01 - now());
        EXPECT_EQ(shown(), platform::Image::named(expected[i - 1]));
        RunLoop::main().runFor(0.02);
        EXPECT_EQ(shown(), platform::Image::named(expected[i]));
        t += wait;
    }
    EXPECT_FALSE(RunLoop::main().hasPending(scene.get(), "changeAboutButtonImage"));

    // A new scene with only one link; paused in the middle, the sequence does not come back.
    scene.reset();
    RunLoop::main().runFor(0.5);
    platform::AudioSession::shared().resetForTesting();
    scene = MimbletViewController::create<ProductScene>();
    scene->setTavStatus(status);
    scene->setDidStartViaOpenURL(true);
    setAboutLinks("0", "https://twitter.example/dog");
    scene->view();
    EXPECT_EQ(scene->aboutImagesArray(),
        (std::vector<std::string>{"Info2Ipad.png", "twitterT25Ipad.png", "Info2Ipad.png", "twitterT25Ipad.png",
            "Info2Ipad.png"}));
    RunLoop::main().runFor(11);
    EXPECT_EQ(scene->aboutImagesArrayIndex(), 2);
    scene->pauseAnimations();
    scene->resumeAnimations();
    RunLoop::main().runFor(30);
    EXPECT_EQ(scene->aboutImagesArrayIndex(), 2);
    EXPECT_EQ(shown(), platform::Image::named("Info2Ipad.png"));
}

// Without social links the about button keeps its info image and nothing is scheduled.
TEST_F(ProductSceneTest, NoSocialLinksNoRotation)
{
    start();
    EXPECT_EQ(scene->aboutButton()->imageForState(platform::ControlStateNormal),
        platform::Image::named("Info2Ipad.png"));
    EXPECT_FALSE(RunLoop::main().hasPending(scene.get(), "changeAboutButtonImage"));
    EXPECT_EQ(scene->aboutImagesArrayIndex(), 0);
}

} // namespace
} // namespace product

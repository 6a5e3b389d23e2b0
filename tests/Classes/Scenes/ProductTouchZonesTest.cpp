#include "ProductSceneFixture.h"

#include "Classes/Scenes/TouchS.h"
#include "Platform/UI/Button.h"

namespace product {
namespace {

using platform::Point;

// Each zone's tap, by mode: the animation it plays, the name it logs and the mode it leaves the dog in.
TEST_F(ProductSceneTest, EachZonesTapPlaysItsAnimationAndLogsItsZone)
{
    struct Row {
        int mode;
        const char* zone;
        const char* folder; // "" when nothing plays
        std::vector<std::string> logged;
        int modeAfter;
    };
    const Row rows[] = {
        {1, "head", "poke_head", {"poke_head"}, 1},
        {2, "head", "poke_head", {"telephone_poke_head"}, 1},
        {1, "leftArm", "poke_right_arm", {"poke_left_arm"}, 1},
        {1, "rightArm", "poke_left_arm", {"poke_right_arm"}, 1},
        {2, "leftLeg", "poke_right_leg", {"telephone_poke_left_leg"}, 1},
        {1, "rightLeg", "poke_left_leg", {"poke_right_leg"}, 1},
        {1, "stomach", "poke_belly", {"poke_stomach"}, 1},
        {2, "pictureRect", "picture_break", {"telephone_poke_picture"}, 1},
        {1, "newsPaper", "newspaper_open", {"poke_folded_newspaper"}, 0},
        {2, "newsPaper", "phone_drop", {"telephone_poke_folded_newspaper"}, 1},
        {0, "leftLeg", "newspaper_right_leg", {"reading_poke_left_leg"}, 0},
        {0, "rightLeg", "newspaper_left_leg", {"reading_poke_right_leg"}, 0},
        {0, "readingMode", "newspaper_poke", {"reading_poke_newspaper"}, 0},
        {0, "pictureRect", "picture_break_newspaper", {"reading_poke_picture"}, 0},
        {0, "telephoneImage", "phone_ring_newspaper", {}, 0},
        {1, "telephoneImage", "phone_ring", {}, 1},
        {0, "nowhere", "", {}, 0},
        {1, "nowhere", "", {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(row.mode) + " " + row.zone);
        start();
        settle();
        scene->changeTavMode(row.mode);
        std::map<std::string, Point> points = {
            {"head", centre(scene->btnHead())},
            {"stomach", centre(scene->btnStomach())},
            {"leftArm", centre(scene->btnTavLeftArm())},
            {"rightArm", centre(scene->btnTavRightArm())},
            {"leftLeg", centre(scene->btnTavLeftLeg())},
            {"rightLeg", centre(scene->btnTavRightLeg())},
            {"newsPaper", centre(scene->btnTavNewsPaper())},
            {"readingMode", centre(scene->btnTavReadingMode())},
            {"telephoneImage", centre(scene->btnTavTelephoneImage())},
            {"pictureRect", TavrinViewController::pictureRect().center()},
            {"nowhere", Point{5, 300}},
        };
        scene->played.clear();
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
        tap(points.at(row.zone));
        if (*row.folder) {
            ASSERT_FALSE(scene->played.empty());
            std::string folder = scene->played.front().animation->imagesFolderName();
            if (std::string(row.folder) == "poke_head")
                EXPECT_TRUE(folder == "poke_head1" || folder == "poke_head2") << folder;
            else
                EXPECT_EQ(folder, row.folder);
        } else {
            EXPECT_TRUE(scene->played.empty());
        }
        EXPECT_EQ(touchesLogged(), row.logged);
        EXPECT_EQ(status->tavMode(), row.modeAfter);
        scene.reset();
        RunLoop::main().runFor(0.5);
        platform::AudioSession::shared().resetForTesting();
    }
}

// Both head pokes come up, by a random bit; with violence switched off every blow becomes tickling,
// while the zone still logs its own name.
TEST_F(ProductSceneTest, HeadPokesAreRandomAndBecomeTicklingWithoutViolence)
{
    start();
    settle();
    scene->changeTavMode(1);
    std::set<std::string> folders;
    for (int i = 0; i < 12; ++i) {
        tap(centre(scene->btnHead()));
        folders.insert(scene->currAnimation()->imagesFolderName());
        settle();
    }
    EXPECT_EQ(folders, (std::set<std::string>{"poke_head1", "poke_head2"}));

    scene.reset();
    RunLoop::main().runFor(0.5);
    platform::AudioSession::shared().resetForTesting();
    platform::UserDefaults::standard().setBool(false, "violence_enabled");
    start();
    settle();
    scene->changeTavMode(1);
    std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
    tap(centre(scene->btnHead()));
    EXPECT_TRUE(current(scene->animTavTickling()));
    settle();
    tap(centre(scene->btnStomach()));
    EXPECT_TRUE(current(scene->animTavTickling()));
    EXPECT_EQ(touchesLogged(), (std::vector<std::string>{"poke_head", "poke_stomach"}));
}

// While the dog drinks or eats, its legs do not react during the first 21 frames, and the arm holding
// the food never does.
TEST_F(ProductSceneTest, LegsAndRightArmAreDeadWhileEating)
{
    start();
    settle();
    scene->changeTavMode(1);
    scene->touchEat();
    const auto& can = scene->animTavEatCan();
    ASSERT_TRUE(running(can));
    RunLoop::main().runUntil([&] { return can->currentFrame() >= 15; }, 5);
    tap(centre(scene->btnTavLeftLeg()));
    tap(centre(scene->btnTavRightLeg()));
    tap(centre(scene->btnTavRightArm()));
    EXPECT_TRUE(running(can)) << "legs and right arm ignored at frame 15";
    RunLoop::main().runUntil([&] { return can->currentFrame() >= 20; }, 5);
    ASSERT_EQ(can->currentFrame(), 20);
    tap(centre(scene->btnTavRightLeg()));
    EXPECT_TRUE(running(can)) << "frame 20 still counts";
    RunLoop::main().runUntil([&] { return can->currentFrame() >= 25; }, 5);
    tap(centre(scene->btnTavRightArm()));
    EXPECT_TRUE(running(can)) << "the right arm stays dead";
    tap(centre(scene->btnTavLeftLeg()));
    EXPECT_TRUE(current(scene->animTavLeftLeg())) << "the legs react again";
    settle();
    tap(centre(scene->btnTavRightArm()));
    EXPECT_TRUE(current(scene->animTavRightArm())) << "everything reacts once eating is over";
}

// The picture's swing position spans the swing zone from -75 at its left edge to +75 at its right.
TEST_F(ProductSceneTest, SwingPositionAcrossThePictureZone)
{
    start();
    platform::Rect zone = scene->btnTavPicture()->frame();
    ASSERT_GT(zone.width(), 0);
    struct Row {
        double x;
        int32_t position;
    };
    const Row rows[] = {
        {zone.minX(), -75},
        {zone.maxX(), 75},
        {zone.minX() + zone.width() / 2, 0},
        // Truncated toward zero on both sides of the centre.
        {zone.minX() + zone.width() * 0.01, -73},
        {zone.minX() + zone.width() * 0.99, 73},
    };
    for (const Row& row : rows)
        EXPECT_EQ(scene->getSwingingPosition(Point{row.x, zone.minY() + 10}), row.position) << row.x;
}

// A drag over the picture holds it at the finger's angle; lifted, it swings freely and dies out.
TEST_F(ProductSceneTest, ThePictureFollowsADragAndSwingsWhenLetGo)
{
    start();
    settle();
    scene->changeTavMode(1);
    settle();
    platform::Rect picture = TavrinViewController::pictureRect();
    platform::Rect zone = scene->btnTavPicture()->frame();
    std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
    Point from = picture.center();
    Point right{zone.maxX() - 2, from.y};
    auto touch = drag(from, {{from.x + 20, from.y}, right}, false);
    const auto& swing = scene->animSwing();
    ASSERT_TRUE(running(swing));
    EXPECT_FALSE(swing->startSwinging()) << "held by the finger";
    EXPECT_EQ(swing->startPosition(), scene->getSwingingPosition(right));
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(running(swing)) << "a held picture stays";
    platform::TouchSet set{touch};
    touch->update(platform::TouchPhase::Ended, right, now());
    scene->touchesEnded(set, platform::TouchEvent(set, now()));
    EXPECT_TRUE(swing->startSwinging());
    EXPECT_EQ(touchesLogged(), std::vector<std::string>{"swipe_image"});
    double took = runUntilDone(swing, 20);
    EXPECT_TRUE(!running(swing));
    EXPECT_GT(took, 3.0);
    EXPECT_LT(took, 10.0);
}

// A finger taken away (a cancelled touch) lets the picture go as a lifted one does.
TEST_F(ProductSceneTest, ACancelledDragLetsThePictureGo)
{
    start();
    settle();
    Point from = TavrinViewController::pictureRect().center();
    auto touch = drag(from, {{from.x + 30, from.y}}, false);
    const auto& swing = scene->animSwingImageNewspaper();
    ASSERT_TRUE(running(swing)) << "the reading dog's picture swings too";
    ASSERT_FALSE(swing->startSwinging());
    platform::TouchSet set{touch};
    touch->update(platform::TouchPhase::Cancelled, {from.x + 30, from.y}, now());
    scene->touchesCancelled(set, platform::TouchEvent(set, now()));
    EXPECT_TRUE(swing->startSwinging());
    runUntilDone(swing, 20);
    EXPECT_FALSE(running(swing));
}

// No swing on the phone, nor while nothing has played since a pause.
TEST_F(ProductSceneTest, WhenThePictureDoesNotSwing)
{
    start();
    settle();
    Point from = TavrinViewController::pictureRect().center();
    scene->changeTavMode(2);
    drag(from, {{from.x + 30, from.y}, {from.x + 60, from.y}});
    EXPECT_FALSE(scene->wasPlayed(scene->animSwing()));
    EXPECT_FALSE(scene->wasPlayed(scene->animSwingImageNewspaper()));

    scene->changeTavMode(1);
    scene->pauseAnimations();
    ASSERT_EQ(scene->currAnimation(), nullptr);
    drag(from, {{from.x + 30, from.y}, {from.x + 60, from.y}});
    EXPECT_FALSE(scene->wasPlayed(scene->animSwing()));
}

// A slap and a swing block each other for 1 s from their start, within one drag as across two.
TEST_F(ProductSceneTest, SlapAndSwingLockEachOtherOutForASecond)
{
    start();
    settle();
    scene->changeTavMode(1);
    Point head = centre(scene->btnHead());
    Point picture = TavrinViewController::pictureRect().center();
    auto touch = drag(head, {{head.x + 40, head.y}}, false);
    platform::TouchSet set{touch};
    auto move = [&](Point p) {
        touch->update(platform::TouchPhase::Moved, p, now());
        scene->touchesMoved(set, platform::TouchEvent(set, now()));
    };
    ASSERT_TRUE(running(scene->animTavHeadSwipeRight()));
    double slap = scene->tavLastSwipeTime();
    runUntilDone(scene->animTavHeadSwipeRight());
    ASSERT_LT(now() - slap, 0.99);
    move(picture);
    EXPECT_FALSE(scene->wasPlayed(scene->animSwing())) << "within 1 s of the slap";
    RunLoop::main().runFor(slap + 1.01 - now());
    move({picture.x + 5, picture.y});
    ASSERT_TRUE(running(scene->animSwing()));

    // From the held picture onto the head: the head waits 1 s from the swing's last start.
    scene->played.clear();
    RunLoop::main().runFor(0.05);
    // 40 points left of where the slap left the start point: a slap the other way, but not yet.
    move(head);
    EXPECT_TRUE(scene->animSwing()->startSwinging()) << "the picture is let go when the finger leaves it";
    EXPECT_FALSE(scene->wasPlayed(scene->animTavHeadSwipeLeft()));
    RunLoop::main().runFor(1.0);
    move({head.x - 10, head.y});
    EXPECT_TRUE(scene->wasPlayed(scene->animTavHeadSwipeLeft()));
}

// A horizontal head drag slaps once per direction and logs each further stretch; a vertical one pokes,
// again only once the running poke is past its third frame.
TEST_F(ProductSceneTest, HeadDragsSlapAndPoke)
{
    start();
    settle();
    scene->changeTavMode(1);
    Point s = centre(scene->btnHead());
    s.x -= 60;
    std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
    scene->played.clear();
    auto touch = drag(s, {{s.x + 30, s.y}}, false);
    EXPECT_TRUE(scene->played.empty()) << "30 points is not yet a slap";
    platform::TouchSet set{touch};
    auto move = [&](Point p) {
        RunLoop::main().runFor(0.05);
        touch->update(platform::TouchPhase::Moved, p, now());
        scene->touchesMoved(set, platform::TouchEvent(set, now()));
    };
    move({s.x + 31, s.y});
    EXPECT_EQ(scene->playedFolders(), std::vector<std::string>{"swipe_left"});
    move({s.x + 62, s.y});
    move({s.x + 93, s.y});
    EXPECT_EQ(scene->playedFolders(), std::vector<std::string>{"swipe_left"}) << "one slap per direction";
    move({s.x + 50, s.y});
    EXPECT_EQ(scene->playedFolders(), (std::vector<std::string>{"swipe_left", "swipe_right"}));
    EXPECT_EQ(touchesLogged(), std::vector<std::string>(4, "slap_face"));
    touch->update(platform::TouchPhase::Ended, {s.x + 50, s.y}, now());
    scene->touchesEnded(set, platform::TouchEvent(set, now()));
    settle();

    scene->played.clear();
    std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
    Point h = centre(scene->btnHead());
    h.y -= 80;
    touch = drag(h, {{h.x, h.y + 31}}, false);
    set = {touch};
    ASSERT_EQ(scene->played.size(), 1u);
    Animation poke = scene->played.back().animation;
    EXPECT_TRUE(poke == scene->animTavHeadPoke1() || poke == scene->animTavHeadPoke2());
    // The start point stays: each further move is a poke again, once the running one is past frame 2.
    move({h.x, h.y + 40});
    EXPECT_EQ(scene->played.size(), 1u) << "refused at frame " << poke->currentFrame();
    RunLoop::main().runUntil([&] { return scene->currAnimation()->currentFrame() > 2; }, 2);
    move({h.x, h.y + 45});
    EXPECT_EQ(scene->played.size(), 2u);
    EXPECT_EQ(touchesLogged(), (std::vector<std::string>{"poke_head", "poke_head"}));
}

// A stomach drag starts the tickling; moving on past its loop's end asks for one more loop.
TEST_F(ProductSceneTest, StomachDragsTickle)
{
    start();
    settle();
    scene->changeTavMode(2);
    std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
    Point s = centre(scene->btnStomach());
    auto touch = drag(s, {{s.x, s.y + 10}}, false);
    const auto& tickling = scene->animTavTickling();
    EXPECT_TRUE(running(tickling));
    EXPECT_EQ(status->tavMode(), 1) << "tickling ends the phone call";
    platform::TouchSet set{touch};
    RunLoop::main().runUntil([&] { return tickling->currentFrame() >= 10; }, 3);
    touch->update(platform::TouchPhase::Moved, {s.x, s.y + 20}, now());
    scene->touchesMoved(set, platform::TouchEvent(set, now()));
    EXPECT_TRUE(tickling->repeatAgain());
    EXPECT_EQ(touchesLogged(), (std::vector<std::string>{"telephone_tickle_stomach", "tickle_stomach_loop"}));
}

} // namespace
} // namespace product

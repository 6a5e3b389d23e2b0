// The room's lab button and the way back: the lab opens over the room, and leaving it gives the room its
// voice back.
#include "ProductSceneFixture.h"

#include "Classes/Engine/AQSoundPlayer.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Engine/QzTavAnalitics.h"
#include "Classes/Scenes/TavrinLabViewController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TouchInput.h"
#include "Platform/UI/Window.h"

namespace product {
namespace {

class ProductLabTest : public ProductSceneTest {
protected:
    void SetUp() override
    {
        ProductSceneTest::SetUp();
        start();
        navigation = std::make_shared<platform::NavigationController>(scene);
        navigation->setNavigationBarHidden(true);
        window = std::make_shared<platform::Window>(true);
        window->makeKeyAndVisible();
        window->addSubview(navigation->view());
        settle();
    }
    void TearDown() override
    {
        window.reset();
        navigation.reset();
        ProductSceneTest::TearDown();
    }
    void tap(const platform::View& control)
    {
        platform::Point centre = control.frame().center();
        window->touchInput().contactDown(1, centre);
        window->touchInput().contactUp(1, centre);
    }
    std::vector<std::string> logged(const std::string& event) const
    {
        std::vector<std::string> names;
        for (const LoggedEvent& e : readEventLog())
            if (e.event == event)
                names.push_back(e.args.at("touches"));
        return names;
    }

    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<platform::Window> window;
};

TEST_F(ProductLabTest, TheLabOpensOverTheRoomAndLeavingItGivesTheRoomItsVoiceBack)
{
    AnimRecording& recording = AnimRecording::sharedRecording();
    scene->toggleRecording();
    RunLoop::main().runFor(1.0);
    ASSERT_TRUE(recording.isRecording());
    ASSERT_TRUE(recorder().IsRunning());
    double labTime = QzTavAnalitics::sharedQzAnalitics().timeStatsLab();

    tap(*scene->btnTavLab());
    RunLoop::main().runFor(1.0);
    std::shared_ptr<TavrinLabViewController> lab = scene->tavrinLabViewController();
    ASSERT_TRUE(lab);
    EXPECT_EQ(navigation->topViewController(), lab.get());
    // The recording ended without the share sheet; the room is quiet and the lab holds the session.
    EXPECT_FALSE(recording.isRecording());
    EXPECT_EQ(scene->actionSheet(), nullptr);
    EXPECT_TRUE(scene->animationsPaused());
    EXPECT_FALSE(recorder().IsRunning());
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), lab->audioController());
    EXPECT_EQ(lab->status(), status);
    EXPECT_TRUE(lab->isViewControllerVisible());

    RunLoop::main().runFor(3.0);
    std::weak_ptr<TavrinLabViewController> gone = lab;
    platform::View& chair = *lab->btnSwitchToRoom();
    lab.reset();
    tap(chair);
    RunLoop::main().runFor(1.0);
    // The lab is gone, and going did not take the room's session or its interruptions with it.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(scene->tavrinLabViewController(), nullptr);
    EXPECT_EQ(navigation->topViewController(), scene.get());
    EXPECT_EQ(AudioSessionListener::sharedListener().delegate(), scene->audioController());
    EXPECT_TRUE(platform::AudioSession::shared().isActive());
    EXPECT_TRUE(recorder().IsRunning());
    EXPECT_FALSE(scene->animationsPaused());
    EXPECT_TRUE(scene->wasPlayed(scene->animBlink()));
    int still[] = {1, 0, 2};
    EXPECT_EQ(SoundAnimation::animationStartImagePath(), pose(still[scene->tavMode()])) << "the room's still image";

    EXPECT_EQ(logged("UITouches"), std::vector<std::string>{"reading_button_lab"});
    EXPECT_EQ(logged("UITouchesLab"), std::vector<std::string>{"armchairButton"});
    EXPECT_GE(QzTavAnalitics::sharedQzAnalitics().timeStatsLab() - labTime, 4.0);
}

} // namespace
} // namespace product

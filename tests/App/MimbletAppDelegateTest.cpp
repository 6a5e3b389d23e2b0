// The app delegate run in-process by the platform's application, offscreen on the manual clock without
// audio devices: how it reads the launch, what it owns, and what it saves on the way out.
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/MimbletViewController.h"
#include "Classes/Scenes/TavrinViewController.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Sharing/SharingSessionData.h"
#include "Classes/Sharing/UserCredentials.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/CredentialStore.h"
#include "Platform/Services/SocialHttpClient.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"
#include "Support/EventLog.h"
#include "Support/SettingsFile.h"
#include "Support/SharedState.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using platform::Application;
using platform::Clock;
using platform::RunLoop;

// Another class under the sharing state's root key, as a file from elsewhere might hold.
class OtherRecord : public platform::Archivable {
public:
    std::string archiveClassName() const override { return "UserCredentials"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override { coder.encodeInt32(5, "sharingModeKey"); }
    void initWithCoder(platform::KeyedDecoder&) override { }
};

class MimbletAppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<TemporaryHome>("app-delegate-test");
        options = platform::Options();
        options.offscreen = true;
        options.virtualTime = true;
        options.audioIn = "none";
        options.audioOut = "none";
        options.home = home->path().string();
        options.resources = TAVRIN_RESOURCES;
        app = std::make_unique<Application>();
        auto made = std::make_unique<MimbletAppDelegate>(false);
        delegate = made.get();
        app->setDelegate(std::move(made));
    }
    void TearDown() override
    {
        if (started && !app->hasTerminated())
            app->finish();
        started = false;
        app.reset();
        RunLoop::main().runPending();
        home.reset();
    }
    void start()
    {
        Application::configure(options);
        std::string error;
        ASSERT_TRUE(app->start(options, error)) << error;
        started = true;
    }
    std::string sharingFile() const { return platform::Paths::documentsPath("sharingSettings.plist"); }
    void storeSharingState(bool signOnActive, ShareType shareType = ShareType::kShareNone)
    {
        std::filesystem::create_directories(home->path() / "Documents");
        SharingSessionData data;
        data.setIsSingleSignOnActive(signOnActive);
        data.setShareType(shareType);
        ASSERT_TRUE(data.saveToFile((home->path() / "Documents" / "sharingSettings.plist").string()));
    }
    std::vector<LoggedEvent> launchEvents() const
    {
        std::vector<LoggedEvent> launches;
        for (const LoggedEvent& e : readEventLog())
            if (e.event == "AppLaunched")
                launches.push_back(e);
        return launches;
    }

    std::unique_ptr<TemporaryHome> home;
    platform::Options options;
    std::unique_ptr<Application> app;
    MimbletAppDelegate* delegate = nullptr;
    bool started = false;
};

// How the launch is told: a push (or a badge left on the icon) wins over an address; an address that
// returns from a sign-on in progress is no launch of its own.
TEST_F(MimbletAppDelegateTest, LaunchIsToldByPushBadgeAndAddress)
{
    struct Case {
        const char* what;
        bool push;
        int64_t badge;
        const char* url;
        bool signOnActive;
        const char* launchedVia; // null: no launch event
    } cases[] = {
        {"home screen", false, 0, nullptr, false, "homescreen"},
        {"push", true, 0, nullptr, false, "notification"},
        {"badge only", false, 3, nullptr, false, "notification"},
        {"address", false, 0, "fb123://authorize", false, "grid"},
        {"address and push", true, 0, "fb123://authorize", false, "notification"},
        {"sign-on return", false, 0, "fb123://authorize#token", true, nullptr},
        {"sign-on left pending, home screen", false, 0, nullptr, true, "homescreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        options.pushLaunch = c.push;
        if (c.url)
            options.openUrl = c.url;
        if (c.signOnActive)
            storeSharingState(true, ShareType::kShareFacebookAfterLogin);
        app->setApplicationIconBadgeNumber(c.badge);
        start();

        EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
        EXPECT_EQ(delegate->didReceivePushNotification(), c.push || c.badge != 0);
        EXPECT_EQ(delegate->didStartViaOpenUrl(), c.url != nullptr);
        EXPECT_EQ(delegate->startUrl(), c.url ? std::optional<std::string>(c.url) : std::nullopt);
        EXPECT_EQ(delegate->isSingleSignOnStart(), c.url && c.signOnActive);
        EXPECT_EQ(delegate->sharingSessionData()->isSingleSignOnActive(), c.signOnActive);
        // The scene learns of the address before its view loads: then it builds its views at once.
        EXPECT_EQ(delegate->viewController()->didStartViaOpenURL(), c.url != nullptr);
        EXPECT_EQ(RunLoop::main().hasPending(delegate->viewController().get(), "showAppsGrid"), c.url == nullptr);
        auto launches = launchEvents();
        if (c.launchedVia) {
            ASSERT_EQ(launches.size(), 1u);
            EXPECT_EQ(launches[0].args, (std::map<std::string, std::string>{{"launchedVia", c.launchedVia}}));
            // The launch is the first event but for the push pack a push launch credits.
            auto events = readEventLog();
            if (!events.empty() && events.front().event == "RewardStats")
                events.erase(events.begin());
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.front().event, "AppLaunched") << "the launch is the first event";
        } else {
            EXPECT_TRUE(launches.empty());
        }
    }
}

// The scene sits at the root of a navigation controller without its bar, in the key window.
TEST_F(MimbletAppDelegateTest, SceneIsTheRootOfABarlessNavigationControllerInTheWindow)
{
    start();
    EXPECT_EQ(MimbletAppDelegate::shared(), delegate);
    ASSERT_TRUE(delegate->viewController());
    ASSERT_TRUE(delegate->navController());
    EXPECT_EQ(delegate->getMainViewController(), delegate->viewController().get());
    EXPECT_EQ(delegate->navController()->topViewController(), delegate->viewController().get());
    EXPECT_EQ(delegate->topViewController(), delegate->viewController().get());
    EXPECT_TRUE(delegate->navController()->isNavigationBarHidden());
    EXPECT_EQ(delegate->navController()->barStyle(), 2);
    ASSERT_TRUE(delegate->window());
    EXPECT_EQ(delegate->window(), app->window());
    EXPECT_EQ(platform::Window::keyWindow(), app->window().get());
    EXPECT_EQ(delegate->navController()->view()->superview(), app->window().get());
    EXPECT_TRUE(delegate->viewController()->isViewLoaded());
    EXPECT_TRUE(app->isStatusBarHidden());

    // The dog's scene keeps its mode in the status the delegate owns.
    auto scene = std::dynamic_pointer_cast<TavrinViewController>(delegate->viewController());
    ASSERT_TRUE(scene);
    ASSERT_TRUE(delegate->characterStatus());
    EXPECT_EQ(scene->tavStatus().get(), delegate->characterStatus().get());
}

// The sharing state changes in memory and reaches the file once, on the way out; the will-terminate
// notification that follows saves nothing more.
TEST_F(MimbletAppDelegateTest, SharingStateIsSavedOnceOnTheWayOut)
{
    using enum ShareType;
    storeSharingState(false, kShareVideoToFacebook);
    start();
    auto sharing = delegate->sharingSessionData();
    ASSERT_TRUE(sharing);
    EXPECT_EQ(sharing->shareType(), kShareVideoToFacebook);
    sharing->setShareType(kShareYouTubeLinkToFacebook);
    sharing->setVideoPath("/videos/AR_Video.mp4");
    EXPECT_EQ(SharingSessionData::loadFromFile(sharingFile())->shareType(), kShareVideoToFacebook)
        << "nothing is written while running";

    app->finish();
    auto saved = SharingSessionData::loadFromFile(sharingFile());
    EXPECT_EQ(saved->shareType(), kShareYouTubeLinkToFacebook);
    EXPECT_EQ(saved->videoPath(), std::optional<std::string>("/videos/AR_Video.mp4"));

    sharing->setShareType(kShareVideoToLibrary);
    platform::NotificationCenter::defaultCenter().post(Application::kWillTerminateNotification);
    EXPECT_EQ(SharingSessionData::loadFromFile(sharingFile())->shareType(), kShareYouTubeLinkToFacebook);
    auto events = readEventLog();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "TimeModeStats") << "the run's statistics go last";
}

// A sharing file that is unreadable or holds no sharing record gives a fresh state, and the way out
// writes a sound one in its place.
TEST_F(MimbletAppDelegateTest, UnusableSharingFileGivesAFreshStateAndIsReplaced)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"corrupt bytes",
            [](const std::string& path) {
                platform::Files::writeAtomically(path, std::string("bplist00\x11garbage", 16));
            }},
        {"truncated archive",
            [](const std::string& path) {
                SharingSessionData data;
                data.setShareType(ShareType::kShareVideoByMail);
                auto bytes = platform::KeyedArchive::archivedData(data, "sharingDataKey");
                ASSERT_TRUE(bytes);
                bytes->resize(bytes->size() / 2);
                platform::Files::writeAtomically(path, std::string(bytes->begin(), bytes->end()));
            }},
        {"another class",
            [](const std::string& path) { platform::KeyedArchive::write(path, OtherRecord(), "sharingDataKey"); }},
        {"no root object",
            [](const std::string& path) {
                SharingSessionData data;
                data.setShareType(ShareType::kShareVideoByMail);
                platform::KeyedArchive::write(path, data, "someOtherKey");
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::filesystem::create_directories(home->path() / "Documents");
        c.write((home->path() / "Documents" / "sharingSettings.plist").string());
        start();
        ASSERT_TRUE(delegate->sharingSessionData());
        EXPECT_EQ(delegate->sharingSessionData()->shareType(), ShareType::kShareNone);
        EXPECT_FALSE(delegate->sharingSessionData()->isSingleSignOnActive());
        delegate->sharingSessionData()->setShareType(ShareType::kShareVideoToYouTube);
        app->finish();
        auto decoder = platform::KeyedArchive::decoder(sharingFile());
        ASSERT_TRUE(decoder);
        auto saved = decoder->decodeObject<SharingSessionData>("sharingDataKey");
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->shareType(), ShareType::kShareVideoToYouTube);
    }
}

// The launch installs the pack catalogue and loads the saved status; a push launch, and each push while
// the app runs, credits the push pack and saves it; the way out saves what a delayed save still holds.
TEST_F(MimbletAppDelegateTest, StatusIsLoadedCreditedAndSavedOnTheWayOut)
{
    std::filesystem::create_directories(home->path() / "Documents");
    PurchasePacks::setSharedPurchasePacks(
        std::make_shared<TavPurchasePacks>(TavPurchasePacks::DeviceKind::Tablet, TavPurchasePacks::ProductPrefixes{}));
    {
        TavStatus earlier;
        earlier.setDidGiveInitialReward(true); // no first-run reward on top of what the test counts
        earlier.didPurchasePackWithId("tube2");
    }
    PurchasePacks::setSharedPurchasePacks(nullptr);

    options.pushLaunch = true;
    start();
    ASSERT_TRUE(PurchasePacks::sharedPacks());
    auto status = std::dynamic_pointer_cast<TavStatus>(delegate->characterStatus());
    ASSERT_TRUE(status);
    auto counts = [](const TavStatus& s) {
        return std::vector<int32_t>{s.tube1Count(), s.tube2Count(), s.tube3Count(), s.tube4Count()};
    };
    EXPECT_EQ(counts(*status), (std::vector<int32_t>{3, 15, 3, 3}));
    EXPECT_EQ(counts(*TavStatus::loadStatus()), counts(*status)) << "saved at once";

    app->receiveRemoteNotification(platform::Value::dictionary());
    EXPECT_EQ(counts(*TavStatus::loadStatus()), (std::vector<int32_t>{6, 18, 6, 6}));

    status->didUseTube(0);
    status->saveNewStatusWithDelay();
    app->finish();
    EXPECT_EQ(TavStatus::loadStatus()->tube1Count(), 5);
}

// While running: a push sets the flag; an address changes nothing; a memory warning drops the frame cache.
TEST_F(MimbletAppDelegateTest, EventsWhileRunning)
{
    start();
    EXPECT_FALSE(delegate->didReceivePushNotification());
    app->receiveRemoteNotification(platform::Value::dictionary());
    EXPECT_TRUE(delegate->didReceivePushNotification());

    size_t eventsBefore = readEventLog().size();
    EXPECT_TRUE(delegate->handleOpenURL("fb123://authorize#later"));
    app->openURLFromOutside("fb123://authorize#later");
    EXPECT_FALSE(delegate->startUrl());
    EXPECT_FALSE(delegate->isSingleSignOnStart());
    EXPECT_EQ(readEventLog().size(), eventsBefore);

    std::string frame = (std::filesystem::path(TAVRIN_RESOURCES) / "RecButton1.png").string();
    SoundAnimation::loadCachedImageWithPath(frame);
    app->receiveMemoryWarning();
    EXPECT_FALSE(SoundAnimation::imageCache());
}

// "clear_login_data" at launch logs out of both share sites: the video site's stored login goes, and so does
// the social site's session (its token in the credential store); without it both stay.
TEST_F(MimbletAppDelegateTest, ClearLoginDataLogsOutOfBothShareSites)
{
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "clear_login_data on" : "clear_login_data off");
        TearDown();
        SharedState::reset();
        SetUp();
        platform::CredentialStore::setShared(std::make_unique<platform::InMemoryCredentialStore>());
        writeSettingsFile({{platform::SocialHttpClient::kAppIdSetting, "4242"}});
        std::filesystem::create_directories(home->path() / "Documents");
        UserCredentials login;
        login.setUsername("anna");
        login.setPassword("video secret");
        ASSERT_TRUE(login.storeLogin());
        ASSERT_TRUE(platform::CredentialStore::shared().setPassword(platform::SocialHttpClient::kCredentialService,
            "4242", "SOCIAL-TOKEN"));
        platform::UserDefaults::standard().setBool(clear, "clear_login_data");

        start();
        EXPECT_EQ(ShareMainView::sharedFacebook()->isSessionValid(), !clear);
        EXPECT_EQ(platform::CredentialStore::shared().password(platform::SocialHttpClient::kCredentialService, "4242"),
            clear ? std::nullopt : std::optional<std::string>("SOCIAL-TOKEN"));
        EXPECT_EQ(UserCredentials::loadStoredLogin()->username(), clear ? "" : "anna");
        EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("clear_login_data", true));
    }
}

} // namespace

// What one test leaves in the libraries' shared objects, the reset between tests puts back (tests/Support/
// SharedState.h): each object is changed as a test would change it, and after one reset each is as a fresh
// program finds it.
#include "Support/SharedState.h"
#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Engine/AudioSessionListenerDelegate.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Newsletter/NewsletterController.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/NetworkActivityIndicator.h"
#include "Classes/Promo/VellmarkNews.h"
#include "Classes/Scenes/TavrinLabViewController.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/PurchaseWithOffers.h"
#include "Classes/Store/RewardAchivementBubble.h"
#include "Classes/Store/RewardsBubbleManager.h"
#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/CredentialStore.h"
#include "Platform/Services/OfferWallClient.h"
#include "Platform/UI/Pasteboard.h"
#include "Platform/UI/Screen.h"
#include "Support/EventLog.h"
#include "Support/FakeOfferWallClient.h"
#include "Support/SettingsFile.h"
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Does nothing when called; it exists only so the delegate row has an object whose address it can
// set, and the reset must leave the shared listener with no delegate at all.
struct Listener : AudioSessionListenerDelegate {
    void asInterruptionListener(uint32_t) override { }
};

// Every row's change runs before a single SharedState::reset, and every putBack check runs after
// it, so one reset must undo all the changes together; a failing row is named by its what.
TEST(SharedStateTest, OneResetPutsBackWhatATestChanged)
{
    // Read before any row runs, because the home row moves the home and its check compares against
    // this value.
    std::string programHome = platform::Paths::home();
    // Starts the event log empty, so the one-time event row can expect exactly two entries: one
    // from its change and one from its check after the reset.
    std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
    // Raised only by the observer and the rename hook the rows install; each check passes only
    // while its counter is still 0, meaning the reset removed the callback before the check could
    // trigger it.
    int heard = 0;
    int renames = 0;
    Listener listener;
    // Taken before the changes; these rows change nothing and pass only if the reset replaced the
    // shared object, so the pointer read afterwards must differ.
    std::shared_ptr<platform::VideoUploadService> videoService = ShareMainView::sharedYouTubeService();
    std::shared_ptr<platform::SocialClient> socialClient = ShareMainView::sharedFacebook();
    std::shared_ptr<AppsGridOffers> offers = AppsGridOffers::sharedOffers();
    // The probe's own answer; the change overrides it with the opposite, so the check sees this
    // value again only if the reset drops the override.
    const bool encoder = ConvertAudioUtils::IsAACAudioEncoderAvailable();
    // Holds the temporary home from the home row until the end of the test, so the reset has to
    // restore the home while that object still exists.
    std::unique_ptr<TemporaryHome> elsewhere;
    auto logText = [] {
        std::ifstream in(platform::Paths::homePath("Library/Logs/tavrin.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto oneTimeEvents = [] {
        std::vector<LoggedEvent> events = readEventLog();
        return std::count_if(events.begin(), events.end(), [](const auto& e) { return e.event == "ResetOnce"; });
    };

    // One shared object: a name for the failure message, a change as a test would make it, and a
    // check that returns true when the object is as a fresh program finds it.
    struct Row {
        const char* what;
        std::function<void()> change;
        std::function<bool()> putBack;
    };
    const Row rows[] = {
        {"observers of the notification center",
            [&] {
                // The observer is keyed by &heard; the check posts the same name and expects it to
                // go unheard.
                platform::NotificationCenter::defaultCenter().addObserver(&heard, "ResetNote",
                    [&](const platform::Notification&) { ++heard; });
            },
            [&] {
                platform::NotificationCenter::defaultCenter().post("ResetNote");
                return heard == 0;
            }},
        {"a user default", [] { platform::UserDefaults::standard().setBool(true, "resetTest"); },
            [] {
                // The reset must clear the key in memory and also leave no defaults file on disk.
                return !platform::UserDefaults::standard().hasObjectForKey("resetTest")
                    && !platform::Files::exists(platform::UserDefaults::standard().path());
            }},
        {"a setting",
            [] {
                writeSettingsFile({{"resetTest", "on"}});
            },
            [] {
                // As with the defaults, the value and the settings.json file written by the change
                // must both be gone.
                return platform::Settings::shared().string("resetTest").empty()
                    && !platform::Files::exists(platform::Paths::homePath("settings.json"));
            }},
        {"the pasteboard", [] { platform::Pasteboard::general().setString("copied"); },
            [] { return platform::Pasteboard::general().string().empty(); }},
        {"the credential store",
            [] { platform::CredentialStore::setShared(std::make_unique<platform::InMemoryCredentialStore>()); },
            [] { return !dynamic_cast<platform::InMemoryCredentialStore*>(&platform::CredentialStore::shared()); }},
        {"the offer wall client", [] { platform::OfferWallClient::setShared(std::make_unique<FakeOfferWallClient>()); },
            [] { return dynamic_cast<platform::NullOfferWallClient*>(&platform::OfferWallClient::shared()); }},
        {"the before-rename hook",
            [&] { platform::Files::setBeforeRenameHook([&](const std::string&) { ++renames; }); },
            [&] {
                // A rename hook that survived the reset would run during this atomic write and
                // raise renames; the file is then removed so the home is left as it was.
                platform::Files::writeAtomically(platform::Paths::homePath("reset-test.txt"), std::string("x"));
                platform::Files::remove(platform::Paths::homePath("reset-test.txt"));
                return renames == 0;
            }},
        {"the video service", [] {}, [&] { return ShareMainView::sharedYouTubeService() != videoService; }},
        {"the social client", [] {}, [&] { return ShareMainView::sharedFacebook() != socialClient; }},
        {"the grid holder",
            [] {
                // Gives the grid a subscription address; the check expects the grid holder to
                // report none after the reset.
                AppsGridNews::sharedAppsGridNews()->updateAppsGridWithJSONStr(
                    R"({"subscriptionEmail": "news@example.com"})");
            },
            [] { return !AppsGridNews::sharedAppsGridNews()->newsletterSubscribeEmail(); }},
        {"the news holder", [] { VellmarkNews::sharedNews()->setWaitLongerAtStartup(true); },
            [] { return !VellmarkNews::sharedNews()->waitLongerAtStartup(); }},
        {"the newsletter", [] { NewsletterController::sharedNewsletter().setPendingCode("tkn1"); },
            [] { return NewsletterController::sharedNewsletter().pendingCode().empty(); }},
        {"the grid offers", [] {}, [&] { return AppsGridOffers::sharedOffers() != offers; }},
        {"the pack catalogue",
            [] {
                // Installs a tablet catalogue with default prefixes; after the reset no shared
                // catalogue may be set.
                PurchasePacks::setSharedPurchasePacks(
                    std::make_shared<TavPurchasePacks>(TavPurchasePacks::DeviceKind::Tablet,
                        TavPurchasePacks::ProductPrefixes{}));
            },
            [] { return !PurchasePacks::sharedPacks(); }},
        {"an open rewards bubble",
            [] {
                // A 10 by 10 bubble whose weak_ptr points to no view controller, enough to make
                // the manager's list non-empty.
                RewardsBubbleManager::sharedManager().addRewardsBubble(
                    std::make_shared<RewardAchivementBubble>(platform::Rect(0, 0, 10, 10),
                        std::weak_ptr<platform::ViewController>()));
            },
            [] { return RewardsBubbleManager::sharedManager().rewardsBubbles().empty(); }},
        {"the audio session listener's delegate", [&] { AudioSessionListener::setDelegate(&listener); },
            [] { return !AudioSessionListener::sharedListener().delegate(); }},
        {"a one-time event", [] { QzAnalitics::logOneTimeEvent("ResetOnce"); },
            [&] {
                // The change has already logged this event once; a second entry appears only if
                // the reset forgot that it had been logged, giving a count of 2.
                QzAnalitics::logOneTimeEvent("ResetOnce");
                return oneTimeEvents() == 2;
            }},
        {"a logged unknown product", [] { PurchaseWithOffers::logUnknownProductOnce("reset.test.product"); },
            [&] {
                // The search starts at the old size, so only text written by this second call
                // counts as proof that the reset forgot the logged product.
                const size_t before = logText().size();
                PurchaseWithOffers::logUnknownProductOnce("reset.test.product");
                return logText().find("\"reset.test.product\"", before) != std::string::npos;
            }},
        {"the encoder probe", [&] { ConvertAudioUtils::setEncoderAvailableOverride(!encoder); },
            [&] { return ConvertAudioUtils::IsAACAudioEncoderAvailable() == encoder; }},
        {"the lab's experiment report", [] { TavrinLabViewController::setDidPerformLabExperimentAction(true); },
            [] { return !TavrinLabViewController::didPerformLabExperimentAction(); }},
        {"the network activity", [] { NetworkActivityIndicator::on(); },
            [] { return NetworkActivityIndicator::counter() == 0; }},
        {"the clock", [] { platform::Clock::useManual(); }, [] { return !platform::Clock::isManual(); }},
        {"the screen", [] { platform::Screen::configure("phone"); },
            [] { return platform::Screen::main().isTablet(); }},
        {"the home", [&] { elsewhere = std::make_unique<TemporaryHome>("reset-test-home"); },
            [&] { return platform::Paths::home() == programHome; }},
    };
    // The home row comes last, so every earlier change is made under the program's home.
    for (const Row& row : rows)
        row.change();
    SharedState::reset();
    for (const Row& row : rows)
        EXPECT_TRUE(row.putBack()) << row.what;
    // Destroyed only after the checks, so the home row tests the reset itself rather than this
    // object's teardown.
    elsewhere.reset();
}

} // namespace

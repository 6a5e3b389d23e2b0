#include "Support/SharedState.h"

#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Classes/Engine/AudioSessionListener.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Newsletter/NewsletterController.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/NetworkActivityIndicator.h"
#include "Classes/Promo/VellmarkNews.h"
#include "Classes/Scenes/TavrinLabViewController.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Sharing/ShareMainView.h"
#include "Classes/Store/AppsGridOffers.h"
#include "Classes/Store/PurchasePacks.h"
#include "Classes/Store/PurchaseWithOffers.h"
#include "Classes/Store/RewardAchivementBubble.h"
#include "Classes/Store/RewardsBubbleManager.h"
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/CredentialStore.h"
#include "Platform/Services/OfferWallClient.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Pasteboard.h"
#include "Platform/UI/Screen.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace {
std::string g_home;
std::string g_resources;
bool g_mp4Videos = true;
} // namespace

void SharedState::remember()
{
    g_home = platform::Paths::configuredHome();
    g_resources = platform::Paths::resources();
    g_mp4Videos = AnimRecording::sharedRecording().isFFmpegVideo();
}

void SharedState::reset()
{
    // The devices first, so that nothing runs on them while the rest is put back.
    platform::AudioEngine::shared().reset();
    platform::AudioSession::shared().resetForTesting();
    AnimRecording& recording = AnimRecording::sharedRecording();
    if (recording.isRecording())
        recording.stopRecording();
    recording.reInitForNewRecording();
    // The video format the recorder chose when it was made, whatever the settings say now.
    ConvertAudioUtils::setEncoderAvailableOverride(g_mp4Videos);
    if (recording.isFFmpegVideo() != g_mp4Videos)
        recording.chooseVideoFormat();
    ConvertAudioUtils::setEncoderAvailableOverride(std::nullopt);
    SoundAnimation::clearStaticContent();

    // The app's shared holders and services. A bubble's parent is held weakly: closing tells no one gone.
    for (const auto& bubble : std::vector(RewardsBubbleManager::sharedManager().rewardsBubbles()))
        bubble->closeRewardsBuble();
    NewsletterController::resetSharedNewsletter();
    VellmarkNews::resetSharedNews();
    AppsGridNews::resetSharedAppsGridNews();
    AppsGridOffers::resetSharedOffers();
    PurchasePacks::setSharedPurchasePacks(nullptr);
    ShareMainView::setSharedYouTubeService(nullptr);
    ShareMainView::setSharedFacebook(nullptr);
    AudioSessionListener::setDelegate(nullptr);
    QzAnalitics::resetOneTimeEvents();
    PurchaseWithOffers::forgetLoggedUnknownProducts();
    TavrinLabViewController::setDidPerformLabExperimentAction(false);
    NetworkActivityIndicator::init();
    platform::CredentialStore::setShared(nullptr);
    platform::OfferWallClient::setShared(nullptr);
    platform::Files::setBeforeRenameHook(nullptr);
    // Whatever observed is gone by now.
    platform::NotificationCenter::defaultCenter().removeAllObservers();

    platform::Clock::useReal();
    platform::Options::setCurrent(platform::Options());
    platform::Screen::configure(platform::Options().device);
    // Pictures of another device kind would stand in for the tablet's.
    platform::Image::clearNamedCache();
    platform::Paths::setResources(g_resources);
    if (platform::Paths::configuredHome() != g_home) {
        platform::Paths::setHome(g_home);
        platform::resetLog();
    }
    // The home's settings and preferences as a first run finds them: none.
    platform::Files::remove(platform::Paths::homePath("settings.json"));
    platform::Settings::shared().reload();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    platform::Files::remove(defaults.path());
    defaults.reload();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        platform::Pasteboard::general().setString({});
}

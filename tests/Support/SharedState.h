#pragma once

// The libraries' shared objects as every test starts with them. The shared test main (TestMain.cpp) remembers the
// program's home and bundle before the first test and puts everything back after each; a fixture that is set up
// again within one test calls reset() between the two. reset() puts back:
//
// - the audio devices (AudioEngine: none) and the audio session (AudioSession: as at start);
// - the real clock, the default options and the tablet's screen;
// - the program's bundle and home, the log in that home, and there no settings.json and no user defaults
//   (Settings::shared() and UserDefaults::standard() read the home anew);
// - no cached named pictures, no recording under way (AnimRecording) and the video format it chose when it was
//   made, no class-wide frames (SoundAnimation);
// - NotificationCenter::defaultCenter(): no observers;
// - Pasteboard::general(): empty; while SDL's video runs it is the desktop's clipboard, which is left alone;
// - CredentialStore::shared(): the secret service; OfferWallClient::shared(): the null client;
// - the files' before-rename hook: none;
// - ShareMainView's video and social services, the grid and news holders (AppsGridNews, VellmarkNews), the
//   newsletter (NewsletterController) and the grid offers (AppsGridOffers): made anew on their next use;
// - PurchasePacks::sharedPacks(): none; RewardsBubbleManager: no open bubble (each is closed);
// - AudioSessionListener: no delegate; QzAnalitics: no one-time event sent in this run; PurchaseWithOffers: no
//   unknown product logged in this run; ConvertAudioUtils: the real encoder probe; TavrinLabViewController: no
//   experiment reported in this run; NetworkActivityIndicator: count 0.
//
// Left as they are: the main run loop (bound to each test's thread at its start; a delayed call is cancelled by
// its target as that goes), Application::shared() and MimbletAppDelegate::shared() (the app a test made, which
// clears them as it goes), alerts on screen (a test closes its own while their delegates live), the shared HTTP
// client (a request cancels its exchange as it goes), PaymentQueue::defaultQueue() (its observers remove
// themselves; its transactions are the home's files), other files in the home, and what holds nothing a test
// changes and reads back: AnalyticsClient::shared() (its events go to the home's log file), Locale::current(),
// Bundle::main(), the fonts, the random source, this run's memories of reported damaged files and of device
// identifiers (per path), the touch serials, the live view controllers and animations, and the playing system
// sounds.
class SharedState {
public:
    static void remember();
    static void reset();
};

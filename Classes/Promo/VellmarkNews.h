#pragma once

#include "Platform/Foundation/Value.h"
#include "Platform/UI/ViewController.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class Button;
class Image;
class Label;
class SegmentedControl;
class TextView;
}
class VellmarkNewsDelegate;

// The news splash. At launch the app asks the content server, at most every three days, for a news entry
// in the user's language (usually another of the maker's apps). A newer entry whose app is not installed
// is downloaded with its image on a thread of its own and kept as a pending splash, which the scene shows
// once: as a form sheet on tablets, as a view over the scene on phones. The image and the more-info
// control open the entry's address; the close control dismisses it.
//
// Files in Documents: "<lc>.news.plist" (the last entry handled; its age is the age of the check),
// "<lc>.newsSplash.plist" (the entry waiting to be shown) and "newsSplashImage" (its image).
class VellmarkNews : public platform::ViewController {
public:
    static constexpr double kCheckInterval = 259200;
    static constexpr double kStartupWindow = 10;
    static constexpr double kLongStartupWindow = 30;
    static constexpr double kMinimumDisplayTime = 0.5;
    static constexpr double kModalDelay = 1.0;
    static constexpr double kImageSide = 194;
    // The largest splash picture decoded, either way.
    static constexpr int kSplashImageMaxPixels = 2048;

    // How a news reply reads.
    struct NewsReply {
        enum class Kind {
            Empty, // no text: the check is postponed
            Entry, // an entry (text that is no JSON is an entry without keys)
            NotAnObject, // JSON of another kind: nothing is written
        };
        Kind kind = Kind::Empty;
        // The entry (a dictionary) when kind is Entry.
        platform::Value entry;
        // The JSON value the text holds, when it is JSON.
        std::optional<platform::Value> json;
    };

    // The shared splash, made on first use and kept for the whole run.
    static std::shared_ptr<VellmarkNews> sharedNews();
    // The next sharedNews() makes a fresh splash (a test's start).
    static void resetSharedNews();

    // A splash of its own (tests): the news file's age is read now.
    VellmarkNews();
    ~VellmarkNews() override;

    // After a launch from a push notification the splash may come later.
    void setWaitLongerAtStartup(bool wait) { m_waitLongerAtStartup = wait; }
    bool waitLongerAtStartup() const { return m_waitLongerAtStartup; }
    // Starts the check on a thread of its own when the news file is missing or old.
    void checkForNewsIfNeeded(VellmarkNewsDelegate* delegate);
    // Not owned: the delegate clears itself before it goes (waiting for a call under way on the check's thread).
    void setDelegate(VellmarkNewsDelegate* delegate);
    VellmarkNewsDelegate* delegate() const;
    // A check is running on its thread.
    bool isChecking() const { return m_checking; }

    // A splash waiting to be shown in this run: not after a push launch or a sign-on return, never in the
    // run that made the first news file, and only when its app is not installed.
    bool hasPendingNewsToShow();
    // Shows the pending splash over the scene.
    void showPendingNews(std::shared_ptr<platform::ViewController> controller);
    // The close control (with a sender) and the end of openNewsUrl (without).
    void closeDialog(bool fromSender);
    // The image (a plain button) or the more-info control.
    void openNewsUrl(bool fromImage);
    bool didShowNewsDialog() const { return m_didShowNewsDialog; }
    bool splashScreenUpdated() const { return m_splashScreenUpdated; }
    const std::string& newsUrl() const { return m_newsUrl; }
    const std::string& lastNewsFileUpdated() const { return m_lastNewsFileUpdated; }
    const std::optional<platform::Value>& newsDictionary() const { return m_newsDictionary; }

    // ---- The reply and the files
    static NewsReply parseNewsReply(const std::string& text);
    // The entry's "timestamp" (a number or numeric text); 0 without one.
    static int64_t getTimestampFromDict(const platform::Value& dict);
    // The address of the check: the template with the language, last_update and the standard keys.
    static std::string getNewsURLWithUserLanguage(const std::string& urlTemplate);
    // The news file's time as "%.0f" seconds since the reference date, or "0".
    static std::string getNewsLastTimeUpdatedStr();
    static bool isAppForNewsInstalled(const platform::Value& entry);
    // "imageBigUrl", else "imageUrl", after the retina rewrite; none without either.
    static std::optional<std::string> getImageUrlForNews(const platform::Value& entry);
    // On a retina screen "194" in the last path component becomes "388".
    static std::string getRetinaImageUrl(const std::string& url);
    static std::optional<platform::Value> getNewsSplashDict();
    static std::string dataFilePath();
    static std::string dataSplashFilePath();
    static std::string dataSplashImagePath();
    // The installation's unique identifier.
    static std::string getDeviceId();

    // The dialog's parts (after the view has loaded).
    const std::shared_ptr<platform::Label>& lblTitle() const { return m_lblTitle; }
    const std::shared_ptr<platform::TextView>& txtDescription() const { return m_txtDescription; }
    const std::shared_ptr<platform::Button>& btnUrl() const { return m_btnUrl; }
    const std::shared_ptr<platform::SegmentedControl>& segClose() const { return m_segClose; }
    const std::shared_ptr<platform::SegmentedControl>& segGetIt() const { return m_segGetIt; }

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
    // Touches on the splash never reach the scene below.
    void touchesBegan(const platform::TouchSet&, const platform::TouchEvent&) override { }
    void touchesMoved(const platform::TouchSet&, const platform::TouchEvent&) override { }
    void touchesEnded(const platform::TouchSet&, const platform::TouchEvent&) override { }
    void touchesCancelled(const platform::TouchSet&, const platform::TouchEvent&) override { }

private:
    void checkForNewsThread(const std::string& url);
    void handleReply(const std::optional<std::string>& text);
    bool downloadSplashImage(const platform::Value& entry);
    void gotNewSplashScreenData(const platform::Value& entry);
    void displayNewsDialog(const platform::Value& entry);
    void displayNewsDialogModaly();
    std::shared_ptr<platform::Image> getNewsUIImage() const;
    platform::Rect getBtnImageRect() const;
    bool hasMinimumDisplayTimePassed() const;
    void removeNewsSplashDict();
    void logNewsEvent(const std::string& word) const;
    static bool saveEntry(const std::string& path, const platform::Value& entry);

    mutable std::mutex m_delegateMutex;
    VellmarkNewsDelegate* m_delegate = nullptr;
    std::shared_ptr<platform::ViewController> m_parentView;
    std::string m_newsUrl;
    std::optional<platform::Value> m_newsDictionary;
    std::shared_ptr<platform::Image> m_newsUIImage;
    std::string m_lastNewsFileUpdated;
    bool m_didShowNewsDialog = false;
    bool m_splashScreenUpdated = false;
    double m_newsCheckStart = 0;
    double m_newsDisplayTime = 0;
    bool m_waitLongerAtStartup = false;
    std::atomic<bool> m_checking = false;

    std::shared_ptr<platform::Label> m_lblTitle;
    std::shared_ptr<platform::TextView> m_txtDescription;
    std::shared_ptr<platform::Button> m_btnUrl;
    std::shared_ptr<platform::SegmentedControl> m_segClose;
    std::shared_ptr<platform::SegmentedControl> m_segGetIt;
};

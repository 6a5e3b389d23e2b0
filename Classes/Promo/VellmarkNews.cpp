/*
 * Fetches a news entry from the content server on a background thread, keeps it as property-list
 * files and shows it as a splash dialog at a later start. checkForNewsIfNeeded runs at most one
 * check at a time, and only when the news file is older than the check interval. handleReply
 * compares timestamps, downloads the splash image and, on the main thread, saves the splash entry
 * and may tell the delegate a splash is ready. hasPendingNewsToShow must succeed before
 * showPendingNews fills the views built by loadView. closeDialog and openNewsUrl end the dialog
 * once its minimum display time has passed.
 */
#include "Classes/Promo/VellmarkNews.h"

#include "Classes/Engine/FileLib.h"
#include "Classes/Engine/JSONArrayExt.h"
#include "Classes/Engine/LocalizationLib.h"
#include "Classes/Engine/NSStringNetwork.h"
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Promo/VellmarkNewsDelegate.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Scenes/SceneLayout.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SharedSlot.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/TextView.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

namespace {

// Key under which the delayed modal presentation is scheduled and cancelled on the main run loop.
const char* const kDisplayModally = "displayNewsDialogModaly";

// The leading integer of a text, as a server's numeric strings are read: blanks, a sign, digits; the
// rest ignored; beyond 64 bits the nearest end of the range.
int64_t leadingInteger(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    uint64_t magnitude = 0;
    // A negative value may reach one past INT64_MAX, so the magnitude of INT64_MIN fits; on
    // overflow the magnitude sticks at the limit.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        uint64_t digit = uint64_t(text[at] - '0');
        // Tests magnitude * 10 + digit > limit without overflowing: for limit 100 and digit 5,
        // (100 - 5) / 10 = 9, so a magnitude of 10 stops here while 9 still becomes 95.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
        return magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return int64_t(magnitude);
}

int64_t integerOfReal(double value)
{
    // NaN becomes 0, values at or beyond either end of the int64 range clamp to that end, and
    // anything else truncates toward zero, so 3.9 gives 3 and -3.9 gives -3.
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

platform::SharedSlot<VellmarkNews>& splashSlot()
{
    // Kept for the whole run and never freed: its check's thread may still be running at exit.
    platform::RunLoop::main();
    static auto* slot = new platform::SharedSlot<VellmarkNews>;
    return *slot;
}

} // namespace

std::shared_ptr<VellmarkNews> VellmarkNews::sharedNews() { return splashSlot().get(); }

// A check under way keeps its splash until it is done (and lets it go on the main thread).
void VellmarkNews::resetSharedNews() { splashSlot().reset(); }

// The news file's update time is read once here, so hasPendingNewsToShow judges by the state at
// creation, not by files written during this run's check.
VellmarkNews::VellmarkNews()
    : m_lastNewsFileUpdated(getNewsLastTimeUpdatedStr())
{
}

// Drops any delayed presentation still scheduled for this object, so it cannot run after
// destruction.
VellmarkNews::~VellmarkNews() { platform::RunLoop::main().cancelAll(this); }

// ---- Files

std::string VellmarkNews::dataFilePath()
{
    // Both property lists are named by the user language, so another language reads and writes a
    // different pair of files.
    return platform::Paths::documentsPath(LocalizationLib::getUserLanguageSetting() + ".news.plist");
}

std::string VellmarkNews::dataSplashFilePath()
{
    return platform::Paths::documentsPath(LocalizationLib::getUserLanguageSetting() + ".newsSplash.plist");
}

std::string VellmarkNews::dataSplashImagePath() { return platform::Paths::documentsPath("newsSplashImage"); }

std::string VellmarkNews::getNewsLastTimeUpdatedStr() { return AppsGridNews::getFileLastUpdatedTime(dataFilePath()); }

std::optional<platform::Value> VellmarkNews::getNewsSplashDict()
{
    std::optional<platform::Value> splash = platform::PropertyList::read(dataSplashFilePath());
    // A readable property list that is not a dictionary counts as no splash.
    if (splash && !splash->isDictionary())
        return std::nullopt;
    return splash;
}

bool VellmarkNews::saveEntry(const std::string& path, const platform::Value& entry)
{
    // Property lists have no null: the writer leaves the server's nulls out.
    if (platform::PropertyList::write(path, entry))
        return true;
    platform::log("VellmarkNews: could not save %s", path.c_str());
    return false;
}

void VellmarkNews::removeNewsSplashDict()
{
    // An entry that arrived while the splash was up is kept for the next run.
    if (!m_splashScreenUpdated)
        platform::Files::remove(dataSplashFilePath());
}

// ---- The entry

VellmarkNews::NewsReply VellmarkNews::parseNewsReply(const std::string& text)
{
    NewsReply reply;
    // Empty text returns the reply without json or entry.
    if (text.empty())
        return reply;
    std::string error;
    reply.json = platform::Json::parse(text, &error);
    if (!reply.json) {
        platform::log("VellmarkNews: the news reply is not JSON (%s); it counts as an entry without a timestamp",
            error.c_str());
        reply.kind = NewsReply::Kind::Entry;
        reply.entry = platform::Value::dictionary();
    } else if (reply.json->isDictionary()) {
        reply.kind = NewsReply::Kind::Entry;
        reply.entry = *reply.json;
    } else {
        reply.kind = NewsReply::Kind::NotAnObject;
    }
    return reply;
}

int64_t VellmarkNews::getTimestampFromDict(const platform::Value& dict)
{
    // A timestamp may arrive as an integer, a real or a numeric string, each turned into an int64;
    // a missing key or any other type gives 0.
    const platform::Value* value = dict.isDictionary() ? dict.find("timestamp") : nullptr;
    if (!value)
        return 0;
    if (value->isInteger())
        return value->asInteger();
    if (value->isReal())
        return integerOfReal(value->asReal());
    if (value->isString())
        return leadingInteger(value->asString());
    return 0;
}

bool VellmarkNews::isAppForNewsInstalled(const platform::Value& entry)
{
    std::optional<std::string> appId = JSONArrayExt::getStringFromJSONDict(entry, "appId");
    // An appId of zero or one character never counts as installed; otherwise the app counts as
    // installed when its URL scheme, appId followed by "://", can be opened.
    if (!appId || appId->size() <= 1)
        return false;
    platform::Application* application = platform::Application::shared();
    return application && application->canOpenURL(*appId + "://");
}

std::string VellmarkNews::getDeviceId() { return platform::DeviceIdentity::uniqueIdentifier(); }

std::string VellmarkNews::getRetinaImageUrl(const std::string& url)
{
    if (!AppsGridNews::isRetinaDisplay())
        return url;
    return AppsGridNews::replaceInLastPathComponent(url, "194", "388");
}

std::optional<std::string> VellmarkNews::getImageUrlForNews(const platform::Value& entry)
{
    // When imageBigUrl gives a string, even an empty one, imageUrl is not consulted; an empty
    // result means no image.
    std::optional<std::string> url = JSONArrayExt::getStringFromJSONDict(entry, "imageBigUrl");
    if (!url)
        url = JSONArrayExt::getStringFromJSONDict(entry, "imageUrl");
    if (!url || url->empty())
        return std::nullopt;
    return getRetinaImageUrl(*url);
}

std::string VellmarkNews::getNewsURLWithUserLanguage(const std::string& urlTemplate)
{
    std::string url = AppsGridNews::fillPlaceholder(urlTemplate, LocalizationLib::getUserLanguageSetting());
    url += "&last_update=" + getNewsLastTimeUpdatedStr();
    return AppsGridNews::sharedAppsGridNews()->createNewsUrlByAddingStdParams(url);
}

// ---- The check

void VellmarkNews::setDelegate(VellmarkNewsDelegate* delegate)
{
    // The mutex guards the pointer because the check thread reads it while the main thread may
    // replace it.
    std::lock_guard lock(m_delegateMutex);
    m_delegate = delegate;
}

VellmarkNewsDelegate* VellmarkNews::delegate() const
{
    std::lock_guard lock(m_delegateMutex);
    return m_delegate;
}

void VellmarkNews::checkForNewsIfNeeded(VellmarkNewsDelegate* delegate)
{
    setDelegate(delegate);
    m_newsCheckStart = platform::Clock::now();
    std::optional<double> checked = platform::Files::modificationTime(dataFilePath());
    // Because of fabs, a modification time up to the interval ahead of now also counts as recent.
    if (checked && std::fabs(m_newsCheckStart - *checked) <= kCheckInterval)
        return;
    std::optional<std::string> server = AppsGridNews::contentServerURL();
    if (!server) {
        platform::log("VellmarkNews: without a content server host there is no news check");
        return;
    }
    bool tablet = platform::Screen::main().isTablet() || AppsGridNews::isIPad();
    // The URL is rebuilt on every due call, even one that then finds a check already running.
    m_newsUrl = getNewsURLWithUserLanguage(*server
        + (tablet ? "/rest/v1/news/ipad/character/%@/?appname=Tavrin"
                  : "/rest/v1/news/iphone/character/%@/?appname=Tavrin"));
    // exchange returns the previous value, so only the caller that flips it from false starts a
    // thread.
    if (m_checking.exchange(true))
        return;
    // Virtual time waits for the check's network work, as it does for every exchange.
    platform::RunLoop::main().beginExternalWork();
    std::shared_ptr<VellmarkNews> self = std::static_pointer_cast<VellmarkNews>(shared_from_this());
    // The thread holds a strong reference, so the instance outlives a resetSharedNews during the
    // check; the URL is copied so the thread never reads m_newsUrl.
    std::thread([self, url = m_newsUrl]() mutable {
        self->checkForNewsThread(url);
        self->m_checking = false;
        // The last hold on the splash must go on the main thread, where its views live.
        platform::RunLoop::main().post([self = std::move(self)] {});
        // Ends the work begun before the thread started; checkForNewsThread catches everything, so
        // each thread reaches this once.
        platform::RunLoop::main().endExternalWork();
    }).detach();
}

void VellmarkNews::checkForNewsThread(const std::string& url)
{
    // An exception escaping a detached thread's function would terminate the program, so every
    // failure is logged and swallowed here.
    try {
        platform::NetError error;
        std::optional<std::string> text = NSStringNetwork::jsonStringWithContentsOfURL(url, std::nullopt, &error);
        // No error with no text: an empty body (or one that is no text at all).
        if (!text && !error.domain.empty())
            return;
        handleReply(text);
    } catch (const std::exception& e) {
        platform::log("VellmarkNews: the news check ended: %s", e.what());
    } catch (...) {
        platform::log("VellmarkNews: the news check ended");
    }
}

void VellmarkNews::handleReply(const std::optional<std::string>& text)
{
    // A missing text parses like an empty one.
    NewsReply reply = parseNewsReply(text.value_or(""));
    std::string newsFile = dataFilePath();
    if (reply.kind == NewsReply::Kind::Empty) {
        // A young file: the next check waits three days.
        platform::Files::writeAtomically(newsFile, std::string("{}"));
        return;
    }
    {
        std::lock_guard lock(m_delegateMutex);
        // The delegate hears of every non-empty reply, on this background thread and under the
        // lock, with null when the text was not JSON.
        if (m_delegate)
            m_delegate->VellmarkNewsUpdate(reply.json ? &*reply.json : nullptr);
    }
    if (reply.kind == NewsReply::Kind::NotAnObject) {
        platform::log("VellmarkNews: the news reply is no entry; nothing is kept");
        return;
    }
    // Example: a reply stamped 100 against a kept file stamped 100 only touches the file,
    // restarting its check interval, while 101 goes on. A non-JSON reply has timestamp 0, so it
    // never replaces a kept entry stamped 0 or more.
    int64_t newer = getTimestampFromDict(reply.entry);
    int64_t older = 0;
    bool haveNewsFile = platform::Files::exists(newsFile);
    if (haveNewsFile)
        if (std::optional<platform::Value> saved = platform::PropertyList::read(newsFile))
            older = getTimestampFromDict(*saved);
    if (newer <= older) {
        // Only an existing news file has a time to refresh.
        if (haveNewsFile)
            FileLib::touchFile(newsFile);
        return;
    }
    if (isAppForNewsInstalled(reply.entry)) {
        // An entry for an installed app is recorded so its timestamp counts, but no splash is
        // prepared.
        saveEntry(newsFile, reply.entry);
        return;
    }
    // A failed image download leaves the news file untouched, so the next due check fetches the
    // entry again.
    if (!downloadSplashImage(reply.entry))
        return;
    const platform::Value& entry = reply.entry;
    // postAndWait blocks this thread until the main thread has run the call, which keeps the
    // reference to entry valid; if it fails, nothing is saved.
    if (!platform::RunLoop::main().postAndWait([this, &entry] { gotNewSplashScreenData(entry); }))
        return;
    // The news file is written last, so its timestamp only advances once the splash entry and
    // image are in place.
    saveEntry(newsFile, reply.entry);
}

bool VellmarkNews::downloadSplashImage(const platform::Value& entry)
{
    std::string path = dataSplashImagePath();
    std::optional<std::string> url = getImageUrlForNews(entry);
    if (!url) {
        // Shown without an image; an older entry's image must not stand in for it.
        platform::Files::remove(path);
        return true;
    }
    // Only a whole image replaces the one a pending splash may still show.
    std::string download = path + ".download";
    if (!FileLib::saveFileFromURL(*url, download, platform::ReplyKind::Picture))
        return false;
    std::optional<platform::Files::Bytes> bytes = platform::Files::read(download);
    // The download must decode within the splash pixel limits before it may replace the kept
    // image.
    if (!bytes || !platform::Image::fromDataWithin(*bytes, kSplashImageMaxPixels, kSplashImageMaxPixels)) {
        platform::log("VellmarkNews: the splash image from %s is no usable image", url->c_str());
        platform::Files::remove(download);
        return false;
    }
    // On failure the download is removed and the kept image stays as it was.
    if (std::rename(download.c_str(), path.c_str()) != 0) {
        platform::log("VellmarkNews: could not keep the splash image");
        platform::Files::remove(download);
        return false;
    }
    return true;
}

void VellmarkNews::gotNewSplashScreenData(const platform::Value& entry)
{
    // Runs on the main thread from handleReply. The splash entry is saved even when it is too late
    // to announce it, so a later start can show it.
    saveEntry(dataSplashFilePath(), entry);
    m_splashScreenUpdated = true;
    // The splash is announced only if no dialog has shown yet and no more than the window has
    // passed since the check began; a longer window applies when m_waitLongerAtStartup is set.
    double window = m_waitLongerAtStartup ? kLongStartupWindow : kStartupWindow;
    if (m_didShowNewsDialog || platform::Clock::now() - m_newsCheckStart > window)
        return;
    if (VellmarkNewsDelegate* listener = delegate())
        listener->VellmarkNewsNewSplashScreenReady();
}

// ---- The splash

bool VellmarkNews::hasPendingNewsToShow()
{
    // Once a dialog has shown, nothing more is pending; starts by push notification or single
    // sign-on are skipped too.
    if (m_didShowNewsDialog)
        return false;
    if (MimbletAppDelegate* app = MimbletAppDelegate::shared();
        app && (app->didReceivePushNotification() || app->isSingleSignOnStart()))
        return false;
    // The run that made the first news file shows nothing.
    if (m_lastNewsFileUpdated == "0")
        return false;
    std::optional<platform::Value> splash = getNewsSplashDict();
    // A splash for an app that has since been installed is not shown.
    if (!splash || isAppForNewsInstalled(*splash))
        return false;
    // The entry is kept for showPendingNews, logNewsEvent and openNewsUrl.
    m_newsDictionary = std::move(splash);
    return true;
}

platform::Rect VellmarkNews::getBtnImageRect() const
{
    return platform::Screen::main().isTablet() ? platform::Rect(49, 42, kImageSide, kImageSide)
                                               : platform::Rect(26, 24, kImageSide, kImageSide);
}

void VellmarkNews::loadView()
{
    bool tablet = platform::Screen::main().isTablet();
    // Frames come from the named scene layout when it has them; the literal sizes and rects are
    // used otherwise.
    SceneLayout layout = SceneLayout::named(tablet ? "VellmarkNewsIpadModal" : "VellmarkNews");
    platform::Size size = layout.screenSize().value_or(tablet ? platform::Size{540, 620} : platform::Size{320, 480});
    auto root = std::make_shared<platform::View>(platform::Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(platform::Color::clear());
    root->setOpaque(false);

    if (std::optional<SceneLayout::Element> back = layout.image("background")) {
        auto image = std::make_shared<platform::ImageView>(back->frame);
        image->setImage(platform::Image::named(back->image));
        root->addSubview(image);
    }

    m_btnUrl = platform::Button::buttonWithType(platform::ButtonType::Custom);
    m_btnUrl->setFrame(getBtnImageRect());
    m_btnUrl->setContentMode(platform::ContentMode::ScaleToFill);
    // Tapping the image opens the news URL like More info does, logged as image rather than
    // download.
    m_btnUrl->addTarget(this, platform::ControlEvent::TouchUpInside, [this] { openNewsUrl(true); });
    root->addSubview(m_btnUrl);

    m_lblTitle = std::make_shared<platform::Label>(
        layout.zone("lblTitle").value_or(tablet ? platform::Rect(260, 42, 240, 90) : platform::Rect(26, 226, 268, 44)));
    m_lblTitle->setFont(platform::Font::boldSystemFont(tablet ? 22 : 17));
    m_lblTitle->setNumberOfLines(0);
    m_lblTitle->setTextColor(platform::Color::white());
    m_lblTitle->setOpaque(false);
    m_lblTitle->setBackgroundColor(platform::Color::clear());
    root->addSubview(m_lblTitle);

    m_txtDescription = std::make_shared<platform::TextView>(
        layout.zone("txtDescription")
            .value_or(tablet ? platform::Rect(49, 256, 442, 250) : platform::Rect(26, 274, 268, 128)));
    m_txtDescription->setEditable(false);
    m_txtDescription->setTextColor(platform::Color::white());
    m_txtDescription->setBackgroundColor(platform::Color::clear());
    m_txtDescription->setOpaque(false);
    root->addSubview(m_txtDescription);

    m_segClose = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{"Close"});
    m_segClose->setFrame(
        layout.zone("segClose").value_or(tablet ? platform::Rect(49, 536, 200, 44) : platform::Rect(26, 414, 124, 40)));
    // Momentary segments do not stay selected, so each tap fires ValueChanged again.
    m_segClose->setMomentary(true);
    m_segClose->addTarget(this, platform::ControlEvent::ValueChanged, [this] { closeDialog(true); });
    root->addSubview(m_segClose);

    m_segGetIt = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{"More info"});
    m_segGetIt->setFrame(layout.zone("segGetIt")
                             .value_or(tablet ? platform::Rect(291, 536, 200, 44) : platform::Rect(170, 414, 124, 40)));
    m_segGetIt->setMomentary(true);
    m_segGetIt->addTarget(this, platform::ControlEvent::ValueChanged, [this] { openNewsUrl(false); });
    root->addSubview(m_segGetIt);

    setView(root);
}

bool VellmarkNews::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    return orientation == 1 || (platform::Screen::main().isTablet() && orientation == 2);
}

std::shared_ptr<platform::Image> VellmarkNews::getNewsUIImage() const
{
    std::string path = dataSplashImagePath();
    std::optional<platform::Files::Bytes> bytes = platform::Files::read(path);
    if (!bytes)
        return nullptr;
    std::shared_ptr<platform::Image> image = platform::Image::fromDataWithin(*bytes, kSplashImageMaxPixels,
        kSplashImageMaxPixels);
    if (!image) {
        // Undecodable, or larger than a splash may be: it would cost as much each time the news shows.
        platform::log("VellmarkNews: the kept splash image is no usable picture; deleted");
        platform::Files::remove(path);
        return nullptr;
    }
    // On retina an image larger than kImageSide points is rebuilt at scale 2 from its pixels,
    // halving its size in points.
    if (AppsGridNews::isRetinaDisplay()) {
        platform::Size size = image->size();
        if (size.width > kImageSide || size.height > kImageSide)
            image = std::make_shared<platform::Image>(image->pixelWidth(), image->pixelHeight(), image->pixels(), 2.0);
    }
    return image;
}

void VellmarkNews::showPendingNews(std::shared_ptr<platform::ViewController> controller)
{
    // Needs hasPendingNewsToShow to have succeeded and a controller to attach to.
    if (!m_newsDictionary || !controller)
        return;
    m_parentView = std::move(controller);
    // Cleared so displayNewsDialog sets it again for this showing.
    m_didShowNewsDialog = false;
    m_newsUIImage = getNewsUIImage();
    displayNewsDialog(*m_newsDictionary);
}

void VellmarkNews::displayNewsDialog(const platform::Value& entry)
{
    std::shared_ptr<platform::View> root = view();
    if (platform::Screen::main().isTablet()) {
        // On tablets the dialog is a form sheet presented after kModalDelay; cancelling the
        // previous request first leaves at most one presentation pending.
        setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        root->setBackgroundColor(platform::Color::clear());
        setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
        platform::RunLoop::main().cancelPrevious(this, kDisplayModally);
        platform::RunLoop::main().performAfter(this, kDisplayModally, kModalDelay,
            [this] { displayNewsDialogModaly(); });
    } else {
        // On phones the view goes straight onto the parent's view.
        m_parentView->view()->addSubview(root);
    }
    m_didShowNewsDialog = true;
    // A splash entry that arrives after this point is newer than the one on screen and survives
    // removeNewsSplashDict.
    m_splashScreenUpdated = false;
    m_lblTitle->setText(JSONArrayExt::getStringFromJSONDict(entry, "title").value_or(""));
    m_txtDescription->setText(JSONArrayExt::getStringFromJSONDict(entry, "description").value_or(""));
    m_txtDescription->setFont(platform::Font::systemFont(14));
    m_segClose->setTitle(JSONArrayExt::getStringFromJSONDict(entry, "closeButtonText").value_or("Close"), 0);
    m_segGetIt->setTitle(JSONArrayExt::getStringFromJSONDict(entry, "okButtonText").value_or("More info"), 0);
    if (m_newsUIImage) {
        m_btnUrl->setImage(m_newsUIImage);
        m_btnUrl->layer().setCornerRadius(25);
        m_btnUrl->layer().setMasksToBounds(true);
        m_btnUrl->setHidden(false);
    } else {
        m_btnUrl->setImage(nullptr);
        m_btnUrl->setHidden(true);
    }
    // Taps until kMinimumDisplayTime has passed from here are ignored by closeDialog and
    // openNewsUrl.
    m_newsDisplayTime = platform::Clock::now();
}

void VellmarkNews::displayNewsDialogModaly()
{
    // Presents only while still attached and neither presenting nor presented, so a repeated
    // schedule cannot present twice.
    if (m_parentView && !modalViewController() && !presentingViewController())
        m_parentView->presentModalViewController(shared_from_this(), true);
}

bool VellmarkNews::hasMinimumDisplayTimePassed() const
{
    return platform::Clock::now() - m_newsDisplayTime > kMinimumDisplayTime;
}

void VellmarkNews::logNewsEvent(const std::string& word) const
{
    // Example: closing for appId abc logs "close abc"; without an appId the text is "close " with
    // a trailing space.
    std::string appId = m_newsDictionary ? JSONArrayExt::getStringFromJSONDict(*m_newsDictionary, "appId").value_or("")
                                         : "";
    QzAnalitics::event("NewsScreen", {{"selected", word + " " + appId}});
}

void VellmarkNews::closeDialog(bool fromSender)
{
    // Not shown (or closed already), or shown too short a moment ago: a stray tap.
    if (!m_parentView || !hasMinimumDisplayTimePassed())
        return;
    // openNewsUrl calls this with false, so one tap logs one event.
    if (fromSender)
        logNewsEvent("close");
    removeNewsSplashDict();
    if (platform::Screen::main().isTablet()) {
        // A presentation still waiting is cancelled so it cannot open the dialog after it was
        // closed.
        platform::RunLoop::main().cancelPrevious(this, kDisplayModally);
        if (presentingViewController())
            dismissModalViewControllerAnimated(true);
    } else {
        view()->removeFromSuperview();
    }
    if (VellmarkNewsDelegate* listener = delegate())
        listener->VellmarkNewsDidClose();
    // Clearing the parent makes later taps return at the guard above.
    m_parentView.reset();
}

void VellmarkNews::openNewsUrl(bool fromImage)
{
    if (!m_parentView || !hasMinimumDisplayTimePassed())
        return;
    logNewsEvent(fromImage ? "image" : "download");
    removeNewsSplashDict();
    // The URL is opened before the dialog closes; without a url key only the close happens.
    if (std::optional<std::string> url = m_newsDictionary
            ? JSONArrayExt::getStringFromJSONDict(*m_newsDictionary, "url")
            : std::nullopt)
        if (platform::Application* application = platform::Application::shared())
            application->openURL(*url);
    closeDialog(false);
}

// The rate-the-app dialog after a successful share: when it is due, its bookkeeping in "properties.plist"
// and the store's review page.
#include "Classes/Sharing/ShareMainView.h"

#include "Classes/Scenes/MimbletViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Localized.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/SavedFiles.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/UrlOpener.h"

namespace {

constexpr const char* kCountKey = "didUserRateApp";
constexpr const char* kDateKey = "didUserRateAppDateAtDate";
// Answering "Rate It!" sets the count past the limit: the dialog never returns.
constexpr int64_t kRatedCount = 3;

std::string ratingFilePath() { return MimbletViewController::documentsPath(ShareMainView::kRatingFileName); }

// The bookkeeping; nothing when there is none. A file that holds no dictionary is kept aside rather than
// saved over.
std::optional<platform::Value> readRatingFile()
{
    return platform::SavedFiles::read(ratingFilePath(),
        [](const platform::Files::Bytes& bytes) { return platform::PropertyList::parseDictionary(bytes); });
}

} // namespace

bool ShareMainView::hasUserRatedApplication()
{
    std::optional<platform::Value> stored = readRatingFile();
    if (!stored)
        return false;
    const platform::Value& count = (*stored)[kCountKey];
    if (!count.isInteger())
        return false;
    if (count.asInteger() > kRateAskLimit)
        return true;
    const platform::Value& date = (*stored)[kDateKey];
    // An answer without its date counts as long ago.
    return date.isDate() && platform::Clock::now() - date.asDate() < kRateAgainInterval;
}

void ShareMainView::showUserApplicationRateDialog()
{
    showAlert("Like This App?", "Please rate it in the App Store!", "No Thanks", {"Rate It!"}, kRateAppAlertTag);
}

void ShareMainView::userWasAskedToRateApplication(bool willRate)
{
    const std::string path = ratingFilePath();
    platform::Value record = readRatingFile().value_or(platform::Value::dictionary());
    const platform::Value& count = record[kCountKey];
    int64_t asked = count.isInteger() ? count.asInteger() + 1 : 1;
    record.set(kCountKey, willRate ? kRatedCount : asked);
    record.set(kDateKey, platform::Date{platform::Clock::now()});
    if (!platform::PropertyList::write(path, record))
        platform::log("ShareMainView: the rating answer could not be kept in %s\n", path.c_str());
}

std::string ShareMainView::reviewPageAddress() { return reviewPageAddress(platform::Settings::shared()); }

std::string ShareMainView::reviewPageAddress(const platform::Settings& settings)
{
    std::string host = settings.string(kStoreHostSetting);
    std::string id = settings.string(
        platform::Screen::main().isTablet() ? kStoreIdTabletSetting : kStoreIdPhoneSetting);
    if (host.empty() || id.empty())
        return {};
    // The desktop has no store app: the review page opens in the browser.
    std::string base = host.starts_with("http://") || host.starts_with("https://") ? host : "https://" + host;
    std::string address = base + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" + id;
    return platform::UrlOpener::isWebAddress(address) ? address : std::string();
}

void ShareMainView::openReviewPage()
{
    std::string address = reviewPageAddress();
    if (address.empty()) {
        platform::log("ShareMainView: no store review page is set (settings \"%s\" and \"%s\"/\"%s\")\n",
            kStoreHostSetting, kStoreIdPhoneSetting, kStoreIdTabletSetting);
        // "Rate It!" never does nothing: the user hears that there is no page to go to.
        auto alert = std::make_shared<platform::AlertView>(platform::localized("Error"),
            platform::localized(kReviewPageNotSetUpMessage), nullptr, platform::localized("OK"));
        alert->show();
        return;
    }
    platform::UrlOpener().openURL(address);
}

// The grid's images: the retina rewrite, the "GridCache" folder and the grid button's image.
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNews.h"

#include "Classes/Engine/QzURLUtils.h"
#include "Classes/Promo/AppsGridNewsDelegate.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Image.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// One name for both the cancel and the schedule calls, so a newer delayed notification replaces
// one still pending.
const char* const kGridIconIsAvailableCall = "gridIconIsAvailable";

// The replaceable part of an address: its last path component, without query or fragment.
struct LastComponent {
    size_t begin = std::string::npos;
    size_t end = std::string::npos;
};

LastComponent lastComponent(const std::string& url)
{
    size_t end = url.find_first_of("?#");
    if (end == std::string::npos)
        end = url.size();
    // When the address starts with '?' or '#', end is 0, and only position 0 is searched, so the
    // subtraction cannot wrap.
    size_t slash = url.rfind('/', end == 0 ? 0 : end - 1);
    size_t begin = slash == std::string::npos ? 0 : slash + 1;
    // "http://host" has no path: its host is no component.
    size_t scheme = url.find("://");
    if (scheme != std::string::npos && begin <= scheme + 3)
        return {};
    if (begin >= end)
        return {};
    return {begin, end};
}

} // namespace

std::shared_ptr<platform::Image> AppsGridNews::gridImageFromData(const std::vector<uint8_t>& bytes)
{
    // Returns null when the bytes do not decode within kGridImageMaxPixels on each side. Reading
    // the cache and storing a download both use this test, so a file that was stored also passes
    // when it is read back.
    return platform::Image::fromDataWithin(bytes, kGridImageMaxPixels, kGridImageMaxPixels);
}

std::string AppsGridNews::getRetinaImageUrl(const std::string& url, bool isAppIcon)
{
    if (!isRetinaDisplay())
        return url;
    // The replacement applies only on retina screens: 57 becomes 114 for app icons, and 60 becomes
    // 120 otherwise. Every occurrence in the last component changes, so "57x57.png" becomes
    // "114x114.png", while directories and the query keep their digits.
    return isAppIcon ? replaceInLastPathComponent(url, "57", "114") : replaceInLastPathComponent(url, "60", "120");
}

std::string AppsGridNews::replaceInLastPathComponent(const std::string& url, const std::string& token,
    const std::string& replacement)
{
    LastComponent part = lastComponent(url);
    if (part.begin == std::string::npos || token.empty())
        return url;
    std::string component = url.substr(part.begin, part.end - part.begin);
    if (component.find(token) == std::string::npos)
        return url;
    std::string rewritten;
    // A left-to-right scan that does not overlap. After a match it jumps past the token, so the
    // inserted replacement is never scanned again.
    for (size_t at = 0; at < component.size();) {
        if (component.compare(at, token.size(), token) == 0) {
            rewritten += replacement;
            at += token.size();
        } else {
            rewritten += component[at++];
        }
    }
    // The prefix and the query or fragment are kept exactly as they were.
    return url.substr(0, part.begin) + rewritten + url.substr(part.end);
}

std::string AppsGridNews::imageCachePathForURL(const std::string& url)
{
    // Named by the whole address: two images with the same file name never share a cache file, and no
    // server text becomes part of a path.
    return platform::Paths::join(imageCacheFilePath(), QzURLUtils::sha1StringWithString(url));
}

// Returns a cached picture at once. Otherwise it starts a download and returns null, and the
// picture arrives later through the callback. With no callback, only the cache lookup and the
// folder creation happen.
std::shared_ptr<platform::Image> AppsGridNews::getGridImage(const std::string& url,
    std::function<void(AsyncHttpRequest&)> callback)
{
    if (url.empty())
        return nullptr;
    std::string path = imageCachePathForURL(url);
    if (std::optional<platform::Files::Bytes> bytes = platform::Files::read(path)) {
        if (std::shared_ptr<platform::Image> image = gridImageFromData(*bytes))
            return image;
        // Undecodable, or larger than a grid picture may be: it would cost as much at every launch.
        platform::log("AppsGridNews: the cached image of %s is no usable picture; deleted, fetching it again",
            url.c_str());
        platform::Files::remove(path);
    }
    std::string folder = imageCacheFilePath();
    // Only one folder level is made, and EEXIST counts as success, so a folder made at the same
    // moment by someone else is not an error. The folder must exist before iconLoadCallback writes
    // into it.
    if (!platform::Files::isFolder(folder) && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        platform::log("AppsGridNews: cannot make %s: %s", folder.c_str(), std::strerror(errno));
    if (!callback)
        return nullptr;
    std::shared_ptr<AsyncHttpRequest> request = AsyncHttpRequest::initWithStringURL(url);
    request->setReplyKind(platform::ReplyKind::Picture);
    request->setCallback(std::move(callback));
    request->sendRequest();
    return nullptr;
}

// True only when the reply succeeded, decodes as a grid picture and was written. The file is keyed
// by the request's address through the same hash that getGridImage reads by.
bool AppsGridNews::iconLoadCallback(AsyncHttpRequest& request)
{
    if (!request.isHTTPSuccess())
        return false;
    if (!gridImageFromData(request.receivedData())) {
        platform::log("AppsGridNews: %s is not a usable image; not cached", request.urlStr().c_str());
        return false;
    }
    std::string path = imageCachePathForURL(request.urlStr());
    if (!platform::Files::writeAtomically(path, request.receivedData())) {
        platform::log("AppsGridNews: could not write %s", path.c_str());
        return false;
    }
    return true;
}

std::shared_ptr<platform::Image> AppsGridNews::getGridItemButtonImage()
{
    const std::vector<std::shared_ptr<AppsGridItem>>* items = getGridItems();
    return items ? getGridItemButtonImage(*items) : nullptr;
}

// An item marked as this app takes precedence. The loop does not break, so the last such item
// decides, even when it has no button address. Only when that leaves nothing is the first item
// that has any button address used.
std::shared_ptr<platform::Image> AppsGridNews::getGridItemButtonImage(
    const std::vector<std::shared_ptr<AppsGridItem>>& items)
{
    std::optional<std::string> address;
    for (const std::shared_ptr<AppsGridItem>& item : items)
        if (item->isThisAppItem())
            address = item->appGridButtonUrl();
    if (!address)
        for (const std::shared_ptr<AppsGridItem>& item : items)
            if ((address = item->appGridButtonUrl()))
                break;
    if (!address)
        return nullptr;
    // A weak reference, so a pending download does not keep the object alive; a reply that arrives
    // after the object is gone is dropped.
    std::weak_ptr<AppsGridNews> weak = weak_from_this();
    return getGridImage(getRetinaImageUrl(*address, false), [weak](AsyncHttpRequest& request) {
        if (std::shared_ptr<AppsGridNews> self = weak.lock())
            self->gridIconLoadCallback(request);
    });
}

void AppsGridNews::gridIconLoadCallback(AsyncHttpRequest& request)
{
    // Only an image that was stored is news: anything else would be fetched again at once.
    if (!iconLoadCallback(request))
        return;
    // Cancelling before scheduling merges several icons that arrive within kGridIconAvailableDelay
    // into one notification.
    platform::RunLoop::main().cancelPrevious(this, kGridIconIsAvailableCall);
    platform::RunLoop::main().performAfter(this, kGridIconIsAvailableCall, kGridIconAvailableDelay,
        [this] { gridIconIsAvailable(); });
}

void AppsGridNews::gridIconIsAvailable()
{
    // The delegate as it is now: a scene that has gone has cleared itself.
    if (m_delegate)
        m_delegate->gridIconIsAvailable();
}

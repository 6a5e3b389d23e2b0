#include "HouseAd/VellmarkAdView.h"

#include "Classes/Engine/JSONArrayExt.h"
#include "Classes/Engine/QzURLUtils.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "HouseAd/VellmarkAdViewDelegate.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/DeviceIdentity.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/UrlOpener.h"

namespace {

constexpr const char* kAdLoadSuccess = "adLoadSuccess";
constexpr const char* kAdLoadFailed = "adLoadFailed";

bool sameImage(const std::shared_ptr<platform::Image>& a, const std::shared_ptr<platform::Image>& b)
{
    return a && b && a->pixelWidth() == b->pixelWidth() && a->pixelHeight() == b->pixelHeight()
        && a->pixels() == b->pixels();
}

} // namespace

std::optional<VellmarkAdView::AdDescription> VellmarkAdView::adFromDescription(const std::string& body)
{
    std::optional<platform::Value> reply = JSONArrayExt::getDictionaryFromJSONStr(platform::Value(body));
    if (!reply || !reply->isDictionary())
        return std::nullopt;
    std::optional<platform::Value::Array> ads = JSONArrayExt::getArrayFromJSONDict(*reply, "ad");
    if (!ads || ads->empty())
        return std::nullopt;
    std::optional<std::string> action = JSONArrayExt::getStringFromJSONDict(ads->front(), "actionURL");
    std::optional<std::string> image = JSONArrayExt::getStringFromJSONDict(ads->front(), "imageURL");
    if (!action || !image)
        return std::nullopt;
    return AdDescription{std::move(*image), std::move(*action)};
}

std::shared_ptr<VellmarkAdView> VellmarkAdView::initWithAdProvider(const AdProvider& provider, int format,
    VellmarkAdViewDelegate* delegate)
{
    std::shared_ptr<VellmarkAdView> view(new VellmarkAdView(provider, format, delegate));
    view->refreshAd();
    return view;
}

VellmarkAdView::VellmarkAdView(const AdProvider& provider, int format, VellmarkAdViewDelegate* delegate)
    : m_adProvider(provider)
    , m_adFormat(format)
    , m_delegate(delegate)
{
    setClipsToBounds(true);
    setUserInteractionEnabled(true);
}

VellmarkAdView::~VellmarkAdView() { stopLoading(); }

void VellmarkAdView::stopLoading()
{
    platform::RunLoop::main().cancelAll(this);
    if (m_request) {
        m_request->cancel();
        m_request.reset();
    }
}

void VellmarkAdView::setAdProvider(const AdProvider& provider)
{
    if (provider == m_adProvider)
        return;
    m_adProvider = provider;
    m_adLoadStart.reset();
    // What the old address still sends is of no use now.
    if (m_request) {
        m_request->cancel();
        m_request.reset();
    }
}

void VellmarkAdView::refreshAd()
{
    if (!m_adLoadStart || platform::Clock::monotonic() - *m_adLoadStart >= kRefreshInterval) {
        getNewAdFromServer();
    } else if (m_isAdLoaded) {
        platform::RunLoop::main().cancelPrevious(this, kAdLoadSuccess);
        platform::RunLoop::main().performAfter(this, kAdLoadSuccess, kRepeatSuccessDelay, [this] { adLoadSuccess(); });
    }
}

platform::Rect VellmarkAdView::getRectForFormat() const
{
    return m_adFormat == kTabletFormat ? platform::Rect(0, 0, 728, 90) : platform::Rect(0, 0, 320, 50);
}

std::vector<std::pair<std::string, std::string>> VellmarkAdView::getParametersForRequest() const
{
    platform::Rect rect = getRectForFormat();
    std::vector<std::pair<std::string, std::string>> params = {
        {"w", std::to_string(int(rect.size.width))},
        {"h", std::to_string(int(rect.size.height))},
    };
    if (m_adProvider.providerId != AdProvider::kHouseAdWithDeviceParameters)
        return params;
    std::string salt = platform::Settings::shared().string(kSaltSetting);
    if (!salt.empty())
        params.emplace_back("cid",
            QzURLUtils::sha1StringWithString(salt + platform::DeviceIdentity::uniqueIdentifier()));
    else
        platform::log("VellmarkAdView: no %s setting; the ad request goes without \"cid\"", kSaltSetting);
    platform::Bundle bundle = platform::Bundle::main();
    params.emplace_back("appid", bundle.objectForInfoDictionaryKey("CFBundleIdentifier"));
    params.emplace_back("v", bundle.objectForInfoDictionaryKey("CFBundleVersion"));
    params.emplace_back("platform", platform::Screen::main().isTablet() ? "iPad" : "iPhone");
    params.emplace_back("lc", platform::Locale::current().languageCode());
    return params;
}

void VellmarkAdView::send(const std::string& url, bool json, int32_t requestId,
    void (VellmarkAdView::*handler)(AsyncHttpRequest&))
{
    std::shared_ptr<AsyncHttpRequest> request = AsyncHttpRequest::initWithStringURL(url);
    request->setIsContentTypeJSON(json);
    // Without the JSON headers it is the banner's picture.
    request->setReplyKind(json ? platform::ReplyKind::Text : platform::ReplyKind::Picture);
    request->setTimeoutInterval(kRequestTimeout);
    request->setRequestId(requestId);
    std::weak_ptr<VellmarkAdView> weak = std::static_pointer_cast<VellmarkAdView>(shared_from_this());
    request->setCallback([weak, handler](AsyncHttpRequest& reply) {
        if (std::shared_ptr<VellmarkAdView> self = weak.lock())
            ((*self).*handler)(reply);
    });
    if (m_request)
        m_request->cancel();
    if (request->sendRequest()) {
        m_request = std::move(request);
        return;
    }
    m_request.reset();
    // Reported on the next turn, never from inside the call that asked for the ad.
    std::string reason = request->getErrorString();
    platform::RunLoop::main().cancelPrevious(this, kAdLoadFailed);
    platform::RunLoop::main().performAfter(this, kAdLoadFailed, 0, [this, reason] { adLoadFailedWithError(reason); });
}

void VellmarkAdView::getNewAdFromServer()
{
    m_adLoadStart = platform::Clock::monotonic();
    ++m_requestId;
    if (m_requestId <= 0)
        m_requestId = 1;
    std::string url = QzURLUtils::urlStringWithParameters(m_adProvider.providerUrl, getParametersForRequest());
    send(url, true, m_requestId, &VellmarkAdView::gotNewAdFromServer);
}

bool VellmarkAdView::takeReply(AsyncHttpRequest& request)
{
    // A reply of an earlier fetch: a newer one is under way or done.
    if (request.requestId() != m_requestId)
        return false;
    m_request.reset();
    if (request.isHTTPSuccess())
        return true;
    adLoadFailedWithError(request.getErrorString());
    return false;
}

void VellmarkAdView::gotNewAdFromServer(AsyncHttpRequest& request)
{
    if (!takeReply(request))
        return;
    std::optional<AdDescription> ad = adFromDescription(request.getDataAsString().value_or(""));
    if (!ad) {
        adLoadFailedWithError(kMalformedJSON);
        return;
    }
    std::string imageUrl = ad->imageURL;
    m_pendingAd = std::move(*ad);
    getNewAdImage(imageUrl, m_requestId);
}

void VellmarkAdView::getNewAdImage(const std::string& imageUrl, int32_t requestId)
{
    if (m_isAdLoaded && m_adImageUrl == imageUrl) {
        // The picture is the one shown; a new action address still counts.
        m_adActionUrl = m_pendingAd->actionURL;
        m_pendingAd.reset();
        adLoadSuccess();
        return;
    }
    send(imageUrl, false, requestId, &VellmarkAdView::gotNewAdImage);
}

void VellmarkAdView::gotNewAdImage(AsyncHttpRequest& request)
{
    if (!takeReply(request))
        return;
    std::shared_ptr<platform::Image> image = platform::Image::fromDataWithin(request.receivedData(), kImageMaxWidth,
        kImageMaxHeight);
    if (!image) {
        adLoadFailedWithError(kMalformedImage);
        return;
    }
    proccessNewAdData(image);
}

void VellmarkAdView::proccessNewAdData(const std::shared_ptr<platform::Image>& image)
{
    if (!m_pendingAd) {
        adLoadFailedWithError(kNoPendingAd);
        return;
    }
    m_adActionUrl = m_pendingAd->actionURL;
    m_adImageUrl = m_pendingAd->imageURL;
    m_pendingAd.reset();
    if (!sameImage(image, m_adImage))
        displayNewAdImage(image);
    m_isAdLoaded = true;
    adLoadSuccess();
}

void VellmarkAdView::displayNewAdImage(const std::shared_ptr<platform::Image>& image)
{
    platform::Rect rect = getRectForFormat();
    if (!m_adView) {
        m_adView = std::make_shared<platform::ImageView>(rect);
        addSubview(m_adView);
    }
    m_adView->setFrame(rect);
    setFrame(rect);
    std::shared_ptr<platform::Image> shown = image;
    if (image->pixelWidth() > rect.size.width || image->pixelHeight() > rect.size.height)
        shown = image->cropped(platform::Rect(0, 0, rect.size.width, rect.size.height));
    // Shown at its own size, never stretched.
    m_adView->setContentMode(platform::ContentMode::Center);
    m_adView->setImage(shown);
    m_adImage = shown;
}

void VellmarkAdView::adLoadSuccess()
{
    if (m_delegate)
        m_delegate->VellmarkAdRequestSucceeded(*this);
}

void VellmarkAdView::adLoadFailedWithError(const std::string& reason)
{
    platform::log("VellmarkAdView: no house ad from %s: %s", m_adProvider.providerUrl.c_str(), reason.c_str());
    if (m_delegate)
        m_delegate->VellmarkAdRequestFailed(*this);
}

bool VellmarkAdView::openActionUrl(const std::string& url) const
{
    // Only web addresses: an ad server must not be able to start another program.
    if (!platform::UrlOpener::isWebAddress(url)) {
        platform::log("VellmarkAdView: not opening the action address %s", url.c_str());
        return false;
    }
    if (m_opener)
        return m_opener(url);
    platform::Application* application = platform::Application::shared();
    return application && application->openURL(url);
}

void VellmarkAdView::touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event)
{
    (void)touches;
    (void)event;
    if (m_isAdLoaded && !m_adActionUrl.empty())
        openActionUrl(m_adActionUrl);
}

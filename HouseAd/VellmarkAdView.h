#pragma once

#include "AdMediation/AdProvider.h"
#include "Platform/UI/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AsyncHttpRequest;
class VellmarkAdViewDelegate;

namespace platform {
class Image;
class ImageView;
}

// The maker's own banner. It asks the provider's address for an ad description (an image address and an
// action address), downloads the image, shows it at the banner size of the device kind, cut from its top-left
// corner when larger, and opens the action address when touched. A fetch goes out at most every 20 s; a
// refresh in between repeats the last success. Each fetch has its own number, so a reply of an earlier one is
// dropped. Main thread only.
class VellmarkAdView : public platform::View {
public:
    // Banner formats: 728 x 90 for tablets, 320 x 50 for phones.
    static constexpr int kTabletFormat = 21;
    static constexpr int kPhoneFormat = 11;
    static constexpr double kRefreshInterval = 20.0;
    static constexpr double kRequestTimeout = 10.0;
    static constexpr double kRepeatSuccessDelay = 0.1;
    // The largest banner picture decoded (a larger one fails as malformed before it is decoded).
    static constexpr int kImageMaxWidth = 2048;
    static constexpr int kImageMaxHeight = 1024;
    // The text put before the device identifier in the hashed "cid" parameter. A secret: without it the
    // parameter is left out rather than sending a plain hash of the identifier.
    static constexpr const char* kSaltSetting = "houseAdSalt";
    static constexpr const char* kMalformedJSON = "Malformed JSON received.";
    static constexpr const char* kMalformedImage = "Malformed image data received.";
    static constexpr const char* kNoPendingAd = "No pending ad?!";

    // The ad a description names: the first entry of its "ad" array (a single object counts as one).
    struct AdDescription {
        std::string imageURL;
        std::string actionURL;
    };
    // None unless the body is a JSON object whose first "ad" entry has text "imageURL" and "actionURL".
    static std::optional<AdDescription> adFromDescription(const std::string& body);

    // Opens an action address; answers whether it did.
    using Opener = std::function<bool(const std::string& url)>;

    // Stores them and starts loading.
    static std::shared_ptr<VellmarkAdView> initWithAdProvider(const AdProvider& provider, int format,
        VellmarkAdViewDelegate* delegate);
    ~VellmarkAdView() override;

    const AdProvider& adProvider() const { return m_adProvider; }
    // A different provider replaces the old one; the next refresh fetches at once.
    void setAdProvider(const AdProvider& provider);
    int adFormat() const { return m_adFormat; }
    VellmarkAdViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(VellmarkAdViewDelegate* delegate) { m_delegate = delegate; }
    // Ends the fetch under way and the pending success repeat: nothing reaches the delegate afterwards.
    void stopLoading();

    void refreshAd();
    platform::Rect getRectForFormat() const;

    bool isAdLoaded() const { return m_isAdLoaded; }
    const std::string& adImageUrl() const { return m_adImageUrl; }
    const std::string& adActionUrl() const { return m_adActionUrl; }
    const std::shared_ptr<platform::Image>& adImage() const { return m_adImage; }
    // The number of the latest fetch (0: none yet).
    int32_t currentRequestId() const { return m_requestId; }

    // Where action addresses go (the application's opener by default).
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;

    // The description request's query: "w" and "h", and for the device-parameter kind also "cid", "appid",
    // "v", "platform" and "lc".
    std::vector<std::pair<std::string, std::string>> getParametersForRequest() const;

private:
    VellmarkAdView(const AdProvider& provider, int format, VellmarkAdViewDelegate* delegate);

    void getNewAdFromServer();
    void gotNewAdFromServer(AsyncHttpRequest& request);
    void getNewAdImage(const std::string& imageUrl, int32_t requestId);
    void gotNewAdImage(AsyncHttpRequest& request);
    void proccessNewAdData(const std::shared_ptr<platform::Image>& image);
    void displayNewAdImage(const std::shared_ptr<platform::Image>& image);
    void adLoadSuccess();
    void adLoadFailedWithError(const std::string& reason);
    // Sends a GET tagged with the request number; a send that cannot start is reported as a failure.
    void send(const std::string& url, bool json, int32_t requestId, void (VellmarkAdView::*handler)(AsyncHttpRequest&));
    // Whether the reply is the latest fetch's and a success; a failure is reported.
    bool takeReply(AsyncHttpRequest& request);
    bool openActionUrl(const std::string& url) const;

    AdProvider m_adProvider;
    int m_adFormat;
    VellmarkAdViewDelegate* m_delegate;
    // When the latest fetch started (monotonic seconds); none before the first and after a provider change.
    std::optional<double> m_adLoadStart;
    int32_t m_requestId = 0;
    std::shared_ptr<AsyncHttpRequest> m_request;
    std::optional<AdDescription> m_pendingAd;
    bool m_isAdLoaded = false;
    std::string m_adImageUrl;
    std::string m_adActionUrl;
    std::shared_ptr<platform::Image> m_adImage;
    std::shared_ptr<platform::ImageView> m_adView;
    Opener m_opener;
};

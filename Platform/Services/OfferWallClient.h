#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class View;

// What a display ad of the offer wall asks of the one who requested it.
class OfferWallDisplayAdDelegate {
public:
    virtual ~OfferWallDisplayAdDelegate() = default;
    // The ad size asked for, as "<width>x<height>".
    virtual std::string adContentSize() const = 0;
    virtual bool shouldRefreshAd() const = 0;
    virtual void didFailWithMessage(const std::string& message) = 0;
    // `clickUrl` is where a touch on the ad leads.
    virtual void didReceiveAd(std::shared_ptr<View> adView, const std::string& clickUrl) = 0;
};

// The screen that shows a display ad opens it when the ad is touched.
class OfferWallAdUIDelegate {
public:
    virtual ~OfferWallAdUIDelegate() = default;
    virtual void openAd() = 0;
};

// A featured app the offer wall recommends.
struct OfferWallFeaturedApp {
    std::string iconUrl;
    std::string name;
    std::string redirectUrl;
};

// The client of an offer wall: a service that pays the player points for installing other apps. Every
// answer comes as a notification on the default centre, posted on the main run loop:
// - kConnectSuccess / kConnectFailed after connect (no object);
// - kFeaturedApp after requestFeaturedApp, its object an std::optional<OfferWallFeaturedApp> (none: no app);
// - kPoints after a points query (made by the client itself when it connects and when the app becomes
//   active, or asked with requestPoints), its object the int count;
// - kPointsSpent after spendPoints succeeded (no object).
// The app's configuration never turns an offer wall on, so the app runs with NullOfferWallClient.
class OfferWallClient {
public:
    static constexpr const char* kConnectSuccess = "OfferWallConnectSuccess";
    static constexpr const char* kConnectFailed = "OfferWallConnectFailed";
    static constexpr const char* kFeaturedApp = "OfferWallFeaturedApp";
    static constexpr const char* kPoints = "OfferWallPoints";
    static constexpr const char* kPointsSpent = "OfferWallPointsSpent";

    // The app's client (a NullOfferWallClient until one is set).
    static OfferWallClient& shared();
    static void setShared(std::unique_ptr<OfferWallClient> client);

    virtual ~OfferWallClient() = default;

    virtual void connect(const std::string& appId) = 0;
    // -1: no limit on how often one featured app is shown.
    virtual void setFeaturedAppDisplayCount(int count) = 0;
    virtual void requestFeaturedApp(const std::string& deviceId) = 0;
    // One shared display ad: asked for with a delegate, refreshed later, and let go of by its delegate.
    virtual void requestDisplayAd(OfferWallDisplayAdDelegate* delegate) = 0;
    virtual void refreshDisplayAd() = 0;
    virtual void detachDisplayAdDelegate(OfferWallDisplayAdDelegate* delegate) = 0;
    // The shown ad's screen, told when the ad is touched; none to let go.
    virtual void setAdUIDelegate(OfferWallAdUIDelegate* delegate) = 0;
    virtual void requestPoints() = 0;
    virtual void spendPoints(int points) = 0;
    virtual void actionComplete(const std::string& actionId) = 0;
};

// No offer wall: a connect fails, a featured-app request finds none and a display ad fails, each answered on
// the main run loop; points never come.
class NullOfferWallClient : public OfferWallClient {
public:
    void connect(const std::string& appId) override;
    void setFeaturedAppDisplayCount(int) override { }
    void requestFeaturedApp(const std::string& deviceId) override;
    void requestDisplayAd(OfferWallDisplayAdDelegate* delegate) override;
    void refreshDisplayAd() override { }
    void detachDisplayAdDelegate(OfferWallDisplayAdDelegate* delegate) override;
    void setAdUIDelegate(OfferWallAdUIDelegate*) override { }
    void requestPoints() override { }
    void spendPoints(int) override { }
    void actionComplete(const std::string&) override { }

private:
    // Shared with the posted answer, which may run after the client is gone.
    std::shared_ptr<OfferWallDisplayAdDelegate*> m_adDelegate = std::make_shared<OfferWallDisplayAdDelegate*>(nullptr);
};

} // namespace platform

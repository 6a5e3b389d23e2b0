/*
 * Each request is written into `calls` as a short text, with its argument where it has one, and
 * `count` checks it. The answers are static and are posted on the default notification center, so
 * whichever observer listens gets them, without any instance. The display-ad delegate and the ad
 * UI delegate are only held, for a test to call.
 */
#pragma once

// An offer wall a test scripts: it writes down what it is asked and answers only when the test says so,
// with the notifications a real client posts.

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Services/OfferWallClient.h"

#include <optional>
#include <string>
#include <vector>

class FakeOfferWallClient : public platform::OfferWallClient {
public:
    void connect(const std::string& appId) override { calls.push_back("connect " + appId); }
    void setFeaturedAppDisplayCount(int count) override { calls.push_back("displayCount " + std::to_string(count)); }
    void requestFeaturedApp(const std::string&) override { calls.push_back("featuredApp"); }
    void requestDisplayAd(platform::OfferWallDisplayAdDelegate* delegate) override
    {
        calls.push_back("displayAd");
        adDelegate = delegate;
    }
    void refreshDisplayAd() override { calls.push_back("refreshAd"); }
    void detachDisplayAdDelegate(platform::OfferWallDisplayAdDelegate* delegate) override
    {
        // Only the delegate now held is dropped, so a stale delegate detaching after a newer
        // request leaves the newer one in place.
        if (adDelegate == delegate)
            adDelegate = nullptr;
    }
    void setAdUIDelegate(platform::OfferWallAdUIDelegate* delegate) override { adUIDelegate = delegate; }
    void requestPoints() override { calls.push_back("points"); }
    void spendPoints(int points) override { calls.push_back("spend " + std::to_string(points)); }
    void actionComplete(const std::string& actionId) override { calls.push_back("action " + actionId); }

    // The wall's answers.
    static void answerFeaturedApp(std::optional<platform::OfferWallFeaturedApp> app)
    {
        platform::NotificationCenter::defaultCenter().post(kFeaturedApp, app);
    }
    static void answerPoints(int points) { platform::NotificationCenter::defaultCenter().post(kPoints, points); }
    static void answerPointsSpent() { platform::NotificationCenter::defaultCenter().post(kPointsSpent); }

    // Counts exact matches of the whole text, so a call with an argument must be asked for as
    // written, such as "spend 5" or "connect " followed by the app id.
    size_t count(const std::string& call) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    std::vector<std::string> calls;
    platform::OfferWallDisplayAdDelegate* adDelegate = nullptr;
    platform::OfferWallAdUIDelegate* adUIDelegate = nullptr;
};

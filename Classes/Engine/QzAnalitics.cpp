#include "Classes/Engine/QzAnalitics.h"

#include "Classes/Engine/QzTavAnalitics.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace {

// Names already sent by logOneTimeEvent in this run, and the running sequence number.
std::mutex g_oneTimeMutex;
std::unordered_set<std::string> g_oneTimeNames(50);
int32_t g_oneTimeCounter = 0;

} // namespace

QzAnalitics& QzAnalitics::sharedQzAnalitics()
{
    static std::unique_ptr<QzAnalitics> shared = std::make_unique<QzTavAnalitics>();
    return *shared;
}

void QzAnalitics::event(const std::string& name) { platform::AnalyticsClient::shared().logEvent(name); }

void QzAnalitics::event(const std::string& name, const Args& args)
{
    platform::AnalyticsClient::shared().logEvent(name, args);
}

void QzAnalitics::logReward(const std::string& kind) { event("RewardStats", {{"reward", kind}}); }

void QzAnalitics::logNewsletterSubscriptionEmailSent(const std::string& value)
{
    event("SubscribeToNewsletterMailSent", {{"questionNum", value}});
}

void QzAnalitics::logNewsletterSubscription(const std::string& value)
{
    event("SubscribeToNewsletter", {{"subscribeMenu", value}});
}

void QzAnalitics::logOneTimeEvent(const std::string& name)
{
    int32_t sequence;
    {
        std::lock_guard lock(g_oneTimeMutex);
        if (!g_oneTimeNames.insert(name).second)
            return;
        sequence = g_oneTimeCounter++;
    }
    event(name, {{"seqID", std::to_string(sequence)}});
}

void QzAnalitics::resetOneTimeEvents()
{
    std::lock_guard lock(g_oneTimeMutex);
    g_oneTimeNames.clear();
    g_oneTimeCounter = 0;
}

void QzAnalitics::animStartEvent(const std::string&) { }

void QzAnalitics::animFinishedEvent(const std::string&) { }

void QzAnalitics::logAppStats() { logCustomAppStats(); }

#pragma once

#include "Platform/Services/AnalyticsClient.h"

#include <string>

// The one door through which the app reports usage events to the analytics client. The shared instance
// is the product's own logger (QzTavAnalitics), created on first use and kept for the whole run.
class QzAnalitics {
public:
    using Args = platform::AnalyticsClient::Parameters;

    virtual ~QzAnalitics() = default;

    static QzAnalitics& sharedQzAnalitics();

    static void event(const std::string& name);
    static void event(const std::string& name, const Args& args);

    // "RewardStats" {"reward": kind}.
    static void logReward(const std::string& kind);
    // "SubscribeToNewsletterMailSent" {"questionNum": value}.
    static void logNewsletterSubscriptionEmailSent(const std::string& value);
    // "SubscribeToNewsletter" {"subscribeMenu": value}.
    static void logNewsletterSubscription(const std::string& value);
    // The first time in a run that a name is given: the event with {"seqID": n}, n counting from 0;
    // later calls with the same name do nothing.
    static void logOneTimeEvent(const std::string& name);
    // Forgets the one-time names sent so far and restarts the sequence at 0, as a new run would; lets
    // tests start from a fresh run whatever ran before them in the process.
    static void resetOneTimeEvents();

    // Hooks called by every frame animation as it starts and finishes; nothing is reported.
    static void animStartEvent(const std::string& folder);
    static void animFinishedEvent(const std::string& folder);

    // Reports the statistics of this run (at termination).
    void logAppStats();
    virtual void logCustomAppStats() { }
};

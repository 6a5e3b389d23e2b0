/*
 * Tests the analytics loggers through the event-log file, which readEventLog reads back. SetUp
 * puts the clock in manual mode and deletes the log, so every test starts with no events at a
 * known time. QzAnalitics covers ready-made and one-time events, and its shared instance is a
 * QzTavAnalitics. QzTavAnalitics sums the closed time spans per armchair mode and for the lab.
 * logAppStats reports each total as a coarse bucket string in one TimeModeStats event.
 */
#include "Classes/Engine/QzAnalitics.h"
#include "Classes/Engine/QzMimoAnalitics.h"
#include "Classes/Engine/QzTavAnalitics.h"

#include "Platform/Foundation/Clock.h"
#include "Support/EventLog.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::Clock;

namespace {

class QzAnaliticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::useManual(600000000.0);
        std::filesystem::remove(platform::AnalyticsClient::eventLogPath());
    }
};

TEST_F(QzAnaliticsTest, ReadyMadeEvents)
{
    QzAnalitics::event("GridShow");
    QzAnalitics::event("NewsScreen", {{"selected", "close 42"}});
    QzAnalitics::logReward("returning_user");
    QzAnalitics::logNewsletterSubscription("no 1");
    QzAnalitics::logNewsletterSubscriptionEmailSent(" about");
    QzMimoAnalitics::logUITouch("head");
    QzAnalitics::animStartEvent("talk");
    QzAnalitics::animFinishedEvent("talk");
    EXPECT_EQ(readEventLog(),
        (std::vector<LoggedEvent>{
            {0, "GridShow", {}},
            {0, "NewsScreen", {{"selected", "close 42"}}},
            {0, "RewardStats", {{"reward", "returning_user"}}},
            {0, "SubscribeToNewsletter", {{"subscribeMenu", "no 1"}}},
            {0, "SubscribeToNewsletterMailSent", {{"questionNum", " about"}}},
            {0, "UITouches", {{"touches", "head"}}},
        }));
    EXPECT_DOUBLE_EQ(readEventLog()[0].time, 600000000.0);
}

TEST_F(QzAnaliticsTest, OneTimeEventsAreSentOnceWithARunningSequence)
{
    QzAnalitics::logOneTimeEvent("FirstLab");
    QzAnalitics::logOneTimeEvent("FirstLab");
    QzAnalitics::logOneTimeEvent("FirstShare");
    QzAnalitics::logOneTimeEvent("FirstLab");
    // Repeat calls for the same name are dropped, and seqID counts only the events actually sent:
    // FirstShare gets 1.
    EXPECT_EQ(readEventLog(),
        (std::vector<LoggedEvent>{
            {0, "FirstLab", {{"seqID", "0"}}},
            {0, "FirstShare", {{"seqID", "1"}}},
        }));
}

TEST_F(QzAnaliticsTest, SharedLoggerIsTheProductsOne)
{
    QzAnalitics& shared = QzAnalitics::sharedQzAnalitics();
    EXPECT_EQ(&shared, &QzAnalitics::sharedQzAnalitics());
    // The shared instance is a QzTavAnalitics, and both classes return the same object.
    EXPECT_NE(dynamic_cast<QzTavAnalitics*>(&shared), nullptr);
    EXPECT_EQ(&shared, &QzTavAnalitics::sharedQzAnalitics());
}

TEST(QzTavAnaliticsBuckets, BoundariesOfTheTimeBuckets)
{
    struct Case {
        double seconds;
        const char* bucket;
    } cases[] = {
        {0, "<2s"},
        {1.99, "<2s"},
        {2.0, "<4s"},
        {3.99, "<4s"},
        {4, "<8s"},
        {7.99, "<8s"},
        {8, "<15s"},
        {15, "<30s"},
        {29.99, "<30s"},
        {30, "<1m"},
        {59.99, "<1m"},
        {60, "<2m"},
        {119.9, "<2m"},
        {120, "<4m"},
        {239.99, "<4m"},
        {240.0, ">4m"},
        {1e9, ">4m"},
    };
    // Each bucket includes its lower bound and excludes its upper one: 2.0 gives "<4s" and 240
    // gives ">4m".
    for (const auto& c : cases)
        EXPECT_EQ(QzTavAnalitics::getTimeInterval(c.seconds), c.bucket) << c.seconds;
}

TEST_F(QzAnaliticsTest, ClosedSpansAddUpPerModeAndOpenSpansDoNot)
{
    QzTavAnalitics stats;
    EXPECT_EQ(stats.timeStatsLab(), 0.0);

    // A span closed before any reset counts from creation, not from the reference date.
    Clock::advance(3);
    stats.logArmchairDurationForMode(1);
    EXPECT_DOUBLE_EQ(stats.timeStatsArmChairNormal(), 3);

    Clock::advance(10);
    // Each log call closes the span that began at the previous log or reset and adds it to the
    // mode's total. Mode 0 adds the 10 s to reading, mode 2 adds the next 100 s to telephoning,
    // and mode 1 adds to normal.
    stats.logArmchairDurationForMode(0);
    Clock::advance(100);
    stats.logArmchairDurationForMode(2);
    Clock::advance(20);
    stats.logArmchairDurationForMode(7); // no such mode: nothing added, span restarts
    Clock::advance(5);
    stats.logArmchairDurationForMode(1);
    stats.resetLabModeDuration();
    Clock::advance(40);
    // The lab span runs from the lab reset: 40 s, then 25 s more, so 65.
    stats.logLabDruration();
    Clock::advance(25);
    stats.logLabDruration();
    stats.resetArmchairModeDuration();
    Clock::advance(1000); // still open at termination: not counted
    stats.logAppStats();

    EXPECT_DOUBLE_EQ(stats.timeStatsArmChairReading(), 10);
    EXPECT_DOUBLE_EQ(stats.timeStatsArmChairTelephoning(), 100);
    EXPECT_DOUBLE_EQ(stats.timeStatsArmChairNormal(), 8);
    EXPECT_DOUBLE_EQ(stats.timeStatsLab(), 65);
    // Totals of 100 and 65 fall in "<2m", and 8 and 10 fall in "<15s".
    EXPECT_EQ(readEventLog(),
        (std::vector<LoggedEvent>{
            {0, "TimeModeStats", {{"telephoning", "<2m"}, {"normal", "<15s"}, {"reading", "<15s"}, {"lab", "<2m"}}}}));
}

TEST_F(QzAnaliticsTest, FreshRunReportsAllZeroBuckets)
{
    QzTavAnalitics stats;
    Clock::advance(500);
    stats.logAppStats();
    // The 500 s span is never closed, so every total is 0 and falls in "<2s".
    EXPECT_EQ(readEventLog(),
        (std::vector<LoggedEvent>{
            {0, "TimeModeStats", {{"telephoning", "<2s"}, {"normal", "<2s"}, {"reading", "<2s"}, {"lab", "<2s"}}}}));
}

} // namespace

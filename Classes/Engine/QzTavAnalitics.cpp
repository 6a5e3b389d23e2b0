#include "Classes/Engine/QzTavAnalitics.h"

#include "Platform/Foundation/Clock.h"

using platform::Clock;

QzTavAnalitics::QzTavAnalitics()
{
    // A mode span closed before anyone opened one must not count the whole time since the reference date.
    resetArmchairModeDuration();
    resetLabModeDuration();
    logLabDruration();
}

QzTavAnalitics& QzTavAnalitics::sharedQzAnalitics()
{
    return static_cast<QzTavAnalitics&>(QzAnalitics::sharedQzAnalitics());
}

void QzTavAnalitics::resetArmchairModeDuration() { m_armchairModeDuration = Clock::now(); }

void QzTavAnalitics::resetLabModeDuration() { m_labModeDuration = Clock::now(); }

void QzTavAnalitics::logArmchairDurationForMode(int mode)
{
    double span = Clock::now() - m_armchairModeDuration;
    switch (mode) {
    case 0:
        m_timeStatsArmChairReading += span;
        break;
    case 1:
        m_timeStatsArmChairNormal += span;
        break;
    case 2:
        m_timeStatsArmChairTelephoning += span;
        break;
    default:
        break;
    }
    resetArmchairModeDuration();
}

void QzTavAnalitics::logLabDruration()
{
    m_timeStatsLab += Clock::now() - m_labModeDuration;
    resetLabModeDuration();
}

std::string QzTavAnalitics::getTimeInterval(double seconds)
{
    static const struct {
        double below;
        const char* bucket;
    } kBuckets[] = {
        {2, "<2s"},
        {4, "<4s"},
        {8, "<8s"},
        {15, "<15s"},
        {30, "<30s"},
        {60, "<1m"},
        {120, "<2m"},
        {240, "<4m"},
    };
    for (const auto& b : kBuckets)
        if (seconds < b.below)
            return b.bucket;
    return ">4m";
}

void QzTavAnalitics::logCustomAppStats()
{
    event("TimeModeStats",
        {
            {"telephoning", getTimeInterval(m_timeStatsArmChairTelephoning)},
            {"normal", getTimeInterval(m_timeStatsArmChairNormal)},
            {"reading", getTimeInterval(m_timeStatsArmChairReading)},
            {"lab", getTimeInterval(m_timeStatsLab)},
        });
}

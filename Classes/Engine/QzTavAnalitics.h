#pragma once

#include "Classes/Engine/QzAnalitics.h"

#include <string>

// The product's event logger: time spent in each character mode and in the lab during this run, kept in
// memory only and reported as buckets when the app terminates. A total grows only when its span is closed.
class QzTavAnalitics : public QzAnalitics {
public:
    QzTavAnalitics();

    // The shared logger (the same instance as QzAnalitics::sharedQzAnalitics()).
    static QzTavAnalitics& sharedQzAnalitics();

    void resetArmchairModeDuration();
    void resetLabModeDuration();
    // Closes the current mode's span into its total (0 reading, 1 normal, 2 telephoning; any other mode
    // adds nothing) and starts a new span.
    void logArmchairDurationForMode(int mode);
    // Closes the lab span into the lab total and starts a new one.
    void logLabDruration();

    // "<2s", "<4s", "<8s", "<15s", "<30s", "<1m", "<2m", "<4m" or ">4m".
    static std::string getTimeInterval(double seconds);

    // "TimeModeStats" with the bucket of each total.
    void logCustomAppStats() override;

    double timeStatsArmChairTelephoning() const { return m_timeStatsArmChairTelephoning; }
    double timeStatsArmChairReading() const { return m_timeStatsArmChairReading; }
    double timeStatsArmChairNormal() const { return m_timeStatsArmChairNormal; }
    double timeStatsLab() const { return m_timeStatsLab; }

private:
    double m_timeStatsArmChairTelephoning = 0;
    double m_timeStatsArmChairReading = 0;
    double m_timeStatsArmChairNormal = 0;
    double m_timeStatsLab = 0;
    // When the current spans began (seconds since the reference date).
    double m_armchairModeDuration = 0;
    double m_labModeDuration = 0;
};

#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace platform {

class Settings;

// The usage-analytics client. There is no analytics service here: every event is appended as one JSON
// line to <home>/Library/Logs/events.jsonl and flushed at once, so anyone (and the whole-app tests) can
// see what the app logged:
//   {"time": <seconds since 2001-01-01>, "event": "<name>", "args": {"<key>": "<value>", ...}}
// Events are written whether or not a session has been started. Safe from any thread.
class AnalyticsClient {
public:
    using Parameters = std::map<std::string, std::string>;

    // The settings holding the session key of each device kind.
    static constexpr const char* kTabletSessionKeySetting = "analyticsSessionKeyTablet";
    static constexpr const char* kPhoneSessionKeySetting = "analyticsSessionKeyPhone";

    static AnalyticsClient& shared();

    // Starts the session with the app's key (never written anywhere). An empty key starts none.
    void startSession(const std::string& sessionKey);
    // Starts the session with the key the settings hold for the device kind.
    void startSession(const Settings& settings, bool tablet);
    bool isSessionStarted() const;

    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const Parameters& parameters);

    // Where the events go, in the current home, and the one earlier file they are set aside as.
    static std::string eventLogPath();
    static std::string earlierEventLogPath();
    // Keeps the events from growing without end, as the log is kept: when the file is larger than `size` bytes it
    // becomes the earlier file, replacing the one before. Only at a start that holds the home, before the first
    // event. True when it was set aside.
    static bool setEventLogAsideWhenLarger(uint64_t size);

private:
    mutable std::mutex m_mutex;
    bool m_sessionStarted = false;
    bool m_reportedWriteFailure = false;
};

} // namespace platform

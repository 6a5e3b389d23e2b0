/*
 * Records usage events as JSON lines appended to a file in the logs folder. Each event opens,
 * appends and closes the file under the client's mutex, so lines written from different threads do
 * not interleave. The session calls only set a flag: an empty key leaves it unset and logs where
 * events still go. A failed write is logged once per client. setEventLogAsideWhenLarger keeps the
 * file bounded by rotating it to one earlier copy.
 */
#include "Platform/Services/AnalyticsClient.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <unistd.h>

namespace platform {

AnalyticsClient& AnalyticsClient::shared()
{
    // Built on the first call. Every caller then shares one mutex and one set of flags.
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::startSession(const std::string& sessionKey)
{
    std::lock_guard lock(m_mutex);
    if (sessionKey.empty()) {
        log("Analytics: no session key is set; events are only kept in %s", eventLogPath().c_str());
        return;
    }
    m_sessionStarted = true;
}

void AnalyticsClient::startSession(const Settings& settings, bool tablet)
{
    // The tablet flag chooses which setting's key is read. The string overload then decides by
    // whether that key is empty.
    startSession(settings.string(tablet ? kTabletSessionKeySetting : kPhoneSessionKeySetting));
}

bool AnalyticsClient::isSessionStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_sessionStarted;
}

void AnalyticsClient::logEvent(const std::string& name) { logEvent(name, {}); }

void AnalyticsClient::logEvent(const std::string& name, const Parameters& parameters)
{
    // ordered_json keeps insertion order, so every line reads time, event, args.
    nlohmann::ordered_json line;
    line["time"] = Clock::now();
    line["event"] = name;
    // Set explicitly so that an event without parameters still carries an empty "args" object
    // instead of lacking the key.
    line["args"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters)
        line["args"][key] = value;
    // Text that is no valid UTF-8 is replaced rather than thrown over.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    // The line is built before the lock is taken; only finding the path and writing are
    // serialized.
    std::lock_guard lock(m_mutex);
    std::string path = eventLogPath();
    bool written = false;
    // Never through a link nor into a FIFO, which would stop the app at its first event.
    std::string refusal;
    int fd = Files::openStreamDescriptor(path, Files::StreamMode::Append, refusal);
    if (fd >= 0) {
        if (FILE* file = ::fdopen(fd, "a")) {
            written = std::fputs(text.c_str(), file) >= 0;
            // fclose flushes the buffered line, so its result counts as well. A failed fputs stays
            // a failure.
            written = std::fclose(file) == 0 && written;
        } else {
            ::close(fd);
        }
    }
    // The flag is never reset, so repeated failures give a single log line for the client's whole
    // life.
    if (!written && !m_reportedWriteFailure) {
        m_reportedWriteFailure = true;
        log("Analytics: could not append to %s%s%s", path.c_str(), refusal.empty() ? "" : ": ", refusal.c_str());
    }
}

std::string AnalyticsClient::eventLogPath() { return Paths::join(Paths::logs(), "events.jsonl"); }

std::string AnalyticsClient::earlierEventLogPath() { return Paths::join(Paths::logs(), "events.jsonl.1"); }

bool AnalyticsClient::setEventLogAsideWhenLarger(uint64_t size)
{
    std::string error;
    if (Files::setAsideWhenLarger(eventLogPath(), earlierEventLogPath(), size, error))
        return true;
    if (!error.empty())
        log("Analytics: %s cannot be set aside (%s); it goes on growing", eventLogPath().c_str(), error.c_str());
    return false;
}

} // namespace platform

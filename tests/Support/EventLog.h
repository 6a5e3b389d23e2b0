#pragma once

// Reads back the analytics events the app logged (one JSON object a line) in the current home.

#include "Platform/Services/AnalyticsClient.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

struct LoggedEvent {
    double time = 0;
    std::string event;
    std::map<std::string, std::string> args;
    bool operator==(const LoggedEvent& other) const { return event == other.event && args == other.args; }
};

inline std::ostream& operator<<(std::ostream& os, const LoggedEvent& e)
{
    os << e.event << " {";
    for (const auto& [k, v] : e.args)
        os << k << ": " << v << ", ";
    return os << "}";
}

inline std::vector<LoggedEvent> readEventLog()
{
    std::vector<LoggedEvent> events;
    std::ifstream in(platform::AnalyticsClient::eventLogPath());
    for (std::string line; std::getline(in, line);) {
        auto json = nlohmann::json::parse(line, nullptr, false);
        LoggedEvent e;
        if (json.is_object()) {
            e.time = json.value("time", 0.0);
            e.event = json.value("event", "");
            if (json.contains("args") && json["args"].is_object())
                for (auto it = json["args"].begin(); it != json["args"].end(); ++it)
                    e.args[it.key()] = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
        } else {
            e.event = "<malformed line: " + line + ">";
        }
        events.push_back(e);
    }
    return events;
}

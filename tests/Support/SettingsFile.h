#pragma once

// Writes the home folder's settings.json with these string values (nothing else in it) and has the settings
// read it again.

#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"

#include <fstream>
#include <map>
#include <string>

inline void writeSettingsFile(const std::map<std::string, std::string>& values)
{
    std::ofstream out(platform::Paths::home() + "/settings.json");
    out << "{";
    bool first = true;
    for (const auto& [key, value] : values) {
        out << (first ? "" : ",") << "\"" << key << "\": \"" << value << "\"";
        first = false;
    }
    out << "}";
    out.close();
    platform::Settings::shared().reload();
}

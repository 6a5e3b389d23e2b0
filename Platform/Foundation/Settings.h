#pragma once

#include "Platform/Foundation/Value.h"

#include <mutex>
#include <string>

namespace platform {

// The values the app leaves to whoever runs it (server host, credentials, keys, ids): "settings.json" in the
// app's home, a JSON object, over built-in defaults. Secrets (credentials, keys, salts) have no built-in
// value: without the file they are empty, and whatever uses them stays off.
class Settings {
public:
    // settings.json in Paths::home(), read on first use, and read anew from the new home when the home
    // changes (only tests change it).
    static Settings& shared();
    // The file shared() reads; empty when no home is set.
    static std::string filePath();
    // The settings file of `home`; nothing is created.
    static std::string fileIn(const std::string& home);

    explicit Settings(std::string path);

    // A text setting: a string as it stands, an integer in decimal; otherwise the fallback.
    std::string string(const std::string& key, const std::string& fallback = {}) const;
    // The setting as stored (null when neither the file nor the defaults have it).
    Value value(const std::string& key) const;
    bool has(const std::string& key) const;

    // Reads the file again (a missing or unreadable file leaves only the defaults).
    void reload();

private:
    void followPath(const std::string& path);
    void loadLocked() const;

    std::string m_path;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable Value m_values;
};

} // namespace platform

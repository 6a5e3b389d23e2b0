#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace platform {

// The user's preferences: a dictionary kept as a binary property list. Every change is written at once, and
// atomically, so a crash never loses or half-writes it. A missing or unreadable file starts empty; an
// unreadable one is moved aside before the first change is written.
// Safe from any thread.
class UserDefaults {
public:
    // Library/Preferences/tavrin.plist in the app's home, read on first use, and read anew from the new home
    // when the home changes (only tests change it).
    static UserDefaults& standard();
    // The file standard() keeps; empty when no home is set.
    static std::string filePath();

    explicit UserDefaults(std::string path);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Absent keys, and values of another type, give the fallback (numbers convert among themselves).
    bool boolForKey(const std::string& key, bool fallback = false) const;
    int64_t integerForKey(const std::string& key, int64_t fallback = 0) const;
    double doubleForKey(const std::string& key, double fallback = 0) const;
    std::string stringForKey(const std::string& key, const std::string& fallback = {}) const;
    // Null when absent.
    Value objectForKey(const std::string& key) const;
    bool hasObjectForKey(const std::string& key) const;

    void setBool(bool value, const std::string& forKey);
    void setInteger(int64_t value, const std::string& forKey);
    void setDouble(double value, const std::string& forKey);
    // A null value removes the key.
    void setObject(Value value, const std::string& forKey);
    void removeObjectForKey(const std::string& key);

    // Writes what a failed write left unsaved; true when the file holds every change.
    bool synchronize();
    // Forgets what it holds and reads the file again on the next use (changes not yet saved are lost).
    void reload();

    const std::string& path() const { return m_path; }

private:
    void followPath(const std::string& path);
    void loadLocked() const;
    void changedLocked();

    std::string m_path;
    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable Value m_values;
    bool m_unsaved = false;
};

} // namespace platform

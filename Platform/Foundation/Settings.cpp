/*
 * Serves settings.json values layered over built-in defaults. The file is read lazily: value(),
 * has() and string() take the mutex and call loadLocked(), which reads the file only once. It
 * reads again after reload() or after followPath() sees a new path.
 */
#include "Platform/Foundation/Settings.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

namespace platform {

namespace {

// Built-in values of the settings that are no secret. Each subsystem adds its own keys here; credentials, keys
// and salts never get a built-in value.
Value builtInDefaults()
{
    Value d = Value::dictionary();
    return d;
}

} // namespace

Settings& Settings::shared()
{
    static Settings settings(filePath());
    // The static keeps the path from the first call. Following filePath() on every call makes the
    // first read after a home change reload from the new file.
    settings.followPath(filePath());
    return settings;
}

std::string Settings::filePath() { return fileIn(Paths::home()); }

std::string Settings::fileIn(const std::string& home) { return Paths::join(home, "settings.json"); }

void Settings::followPath(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (path == m_path)
        return;
    m_path = path;
    m_loaded = false;
}

Settings::Settings(std::string path)
    : m_path(std::move(path))
{
}

void Settings::loadLocked() const
{
    if (m_loaded)
        return;
    // The flag is set before reading, so a missing, unreadable or non-object file is not retried
    // and leaves only the defaults until reload() or a path change.
    m_loaded = true;
    m_values = builtInDefaults();
    if (!Files::exists(m_path))
        return;
    auto file = Json::read(m_path);
    if (!file)
        return; // Json::read has logged it
    if (!file->isDictionary()) {
        log("Settings: %s is not a JSON object; using the built-in values", m_path.c_str());
        return;
    }
    // File keys override defaults one by one; keys only in the defaults stay.
    for (const auto& [key, value] : file->asDictionary())
        m_values.set(key, value);
}

std::string Settings::string(const std::string& key, const std::string& fallback) const
{
    Value v = value(key);
    if (v.isString())
        return v.asString();
    if (v.isInteger())
        return std::to_string(v.asInteger());
    return fallback;
}

Value Settings::value(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values[key];
}

bool Settings::has(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values.contains(key);
}

void Settings::reload()
{
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    loadLocked();
}

} // namespace platform

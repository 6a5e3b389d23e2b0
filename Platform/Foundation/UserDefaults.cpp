#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/SavedFiles.h"

namespace platform {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults(filePath());
    defaults.followPath(filePath());
    return defaults;
}

std::string UserDefaults::filePath() { return Paths::join(Paths::preferences(), "tavrin.plist"); }

void UserDefaults::followPath(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    if (path == m_path)
        return;
    m_path = path;
    m_loaded = false;
    m_unsaved = false;
}

UserDefaults::UserDefaults(std::string path)
    : m_path(std::move(path))
{
}

void UserDefaults::reload()
{
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_unsaved = false;
}

void UserDefaults::loadLocked() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_values = Value::dictionary();
    // A file that holds no dictionary is kept aside rather than saved over.
    if (auto file = SavedFiles::read(m_path,
            [](const Files::Bytes& bytes) { return PropertyList::parseDictionary(bytes); }))
        m_values = std::move(*file);
}

void UserDefaults::changedLocked() { m_unsaved = !PropertyList::write(m_path, m_values, PropertyList::Format::Binary); }

bool UserDefaults::boolForKey(const std::string& key, bool fallback) const
{
    return objectForKey(key).asBool(fallback);
}

int64_t UserDefaults::integerForKey(const std::string& key, int64_t fallback) const
{
    return objectForKey(key).asInteger(fallback);
}

double UserDefaults::doubleForKey(const std::string& key, double fallback) const
{
    return objectForKey(key).asReal(fallback);
}

std::string UserDefaults::stringForKey(const std::string& key, const std::string& fallback) const
{
    return objectForKey(key).asString(fallback);
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values[key];
}

bool UserDefaults::hasObjectForKey(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_values.contains(key);
}

void UserDefaults::setBool(bool value, const std::string& forKey) { setObject(Value(value), forKey); }
void UserDefaults::setInteger(int64_t value, const std::string& forKey) { setObject(Value(value), forKey); }
void UserDefaults::setDouble(double value, const std::string& forKey) { setObject(Value(value), forKey); }

void UserDefaults::setObject(Value value, const std::string& forKey)
{
    if (value.isNull()) {
        removeObjectForKey(forKey);
        return;
    }
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (const Value* old = m_values.find(forKey); old && *old == value && !m_unsaved)
        return;
    m_values.set(forKey, std::move(value));
    changedLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (m_values.remove(key) || m_unsaved)
        changedLocked();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (m_unsaved)
        changedLocked();
    return !m_unsaved;
}

} // namespace platform

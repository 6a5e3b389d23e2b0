#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, std::string name, Handler handler)
{
    auto observation = std::make_shared<Observation>(Observation{observer, std::move(name), std::move(handler)});
    std::lock_guard lock(m_mutex);
    m_observations.push_back(std::move(observation));
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observations, [&](const auto& o) {
        if (o->observer != observer)
            return false;
        o->removed = true;
        return true;
    });
}

void NotificationCenter::removeAllObservers()
{
    std::lock_guard lock(m_mutex);
    for (const auto& o : m_observations)
        o->removed = true;
    m_observations.clear();
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observations, [&](const auto& o) {
        if (o->observer != observer || o->name != name)
            return false;
        o->removed = true;
        return true;
    });
}

void NotificationCenter::post(const std::string& name, std::any object)
{
    // Handlers run without the lock, on a snapshot, so that they can change the observers and post again.
    std::vector<std::shared_ptr<Observation>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : m_observations)
            if (o->name == name)
                targets.push_back(o);
    }
    Notification notification(name, std::move(object));
    for (const auto& o : targets) {
        {
            std::lock_guard lock(m_mutex);
            if (o->removed)
                continue;
        }
        o->handler(notification);
    }
}

} // namespace platform

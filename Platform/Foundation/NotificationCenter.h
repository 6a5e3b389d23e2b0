#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One posted notification: its name and an optional object of any type (a platform::Date, a std::string, a
// number, a pointer to the sender...).
class Notification {
public:
    Notification(std::string name, std::any object)
        : m_name(std::move(name))
        , m_object(std::move(object))
    {
    }

    const std::string& name() const { return m_name; }
    const std::any& object() const { return m_object; }
    bool hasObject() const { return m_object.has_value(); }
    // The object when it has type T, else null.
    template <typename T> const T* objectAs() const { return std::any_cast<T>(&m_object); }

private:
    std::string m_name;
    std::any m_object;
};

// Named notifications, delivered synchronously on the posting thread to every observer of the name, whoever
// posts it. Observations are keyed by an observer pointer, which removes them all before it goes away.
// A handler may add or remove observers (itself included) and post again: an observation removed during a post
// is not called after its removal. Safe from any thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    void addObserver(const void* observer, std::string name, Handler handler);
    // Every observation of the observer.
    void removeObserver(const void* observer);
    // The observer's observations of one name.
    void removeObserver(const void* observer, std::string_view name);
    // Every observation there is (a test's end: whatever observed is gone).
    void removeAllObservers();

    void post(const std::string& name, std::any object = {});

private:
    struct Observation {
        const void* observer;
        std::string name;
        Handler handler;
        bool removed = false;
    };

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Observation>> m_observations;
};

} // namespace platform

#pragma once

#include <memory>
#include <mutex>

namespace platform {

// The place of an app-wide object that is made on first use and kept, unless reset() lets it go (a test's
// end), so that the next use makes a fresh one. Whoever still holds the old one keeps it; it is let go outside
// the lock, so its going may reach the slot again. Safe from any thread.
template <typename T> class SharedSlot {
public:
    std::shared_ptr<T> get()
    {
        std::lock_guard lock(m_mutex);
        if (!m_object)
            m_object = std::make_shared<T>();
        return m_object;
    }
    void reset()
    {
        std::shared_ptr<T> previous;
        std::lock_guard lock(m_mutex);
        previous = std::move(m_object);
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<T> m_object;
};

} // namespace platform

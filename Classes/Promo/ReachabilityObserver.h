#pragma once

#include <memory>

namespace platform {
class Notification;
class Reachability;
}

// Watches the general internet connection for the share sheet and the lab, which ask whether the internet
// can be reached before they start something that needs it. The app delegate makes it at launch. Main
// thread only.
class ReachabilityObserver {
public:
    ReachabilityObserver();
    ~ReachabilityObserver();
    ReachabilityObserver(const ReachabilityObserver&) = delete;
    ReachabilityObserver& operator=(const ReachabilityObserver&) = delete;

    void reachabilityChanged(const platform::Notification& notification);
    void updateInterfaceWithReachability(platform::Reachability* monitor);
    // Reachable by any way (the monitor's status is not "not reachable").
    bool hasInternetReachability() const;

    platform::Reachability* internetReach() const { return m_internetReach.get(); }

private:
    std::unique_ptr<platform::Reachability> m_internetReach;
};

/*
 * Tracks whether the internet can be reached through one platform monitor. The constructor
 * registers for change notifications before starting the monitor's notifier, so no change between
 * the two is missed, then evaluates the current state once.
 */
#include "Classes/Promo/ReachabilityObserver.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/Reachability.h"

ReachabilityObserver::ReachabilityObserver()
{
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::Reachability::kChangedNotification,
        [this](const platform::Notification& notification) { reachabilityChanged(notification); });
    m_internetReach = platform::Reachability::reachabilityForInternetConnection();
    m_internetReach->startNotifier();
    updateInterfaceWithReachability(m_internetReach.get());
}

// Removing the observer here keeps the callback that captured this from running after destruction.
ReachabilityObserver::~ReachabilityObserver() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void ReachabilityObserver::reachabilityChanged(const platform::Notification& notification)
{
    // Notifications whose object is not a Reachability pointer are ignored.
    if (platform::Reachability* const* monitor = notification.objectAs<platform::Reachability*>())
        updateInterfaceWithReachability(*monitor);
}

void ReachabilityObserver::updateInterfaceWithReachability(platform::Reachability* monitor)
{
    // Nothing on screen shows the connection; its state is read when it is needed.
    if (monitor == m_internetReach.get())
        (void)hasInternetReachability();
}

bool ReachabilityObserver::hasInternetReachability() const
{
    return m_internetReach
        && m_internetReach->currentReachabilityStatus() != platform::Reachability::Status::NotReachable;
}

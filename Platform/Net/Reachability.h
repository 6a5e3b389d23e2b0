#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform {

class Timer;

// Watches whether the internet can be reached: reachable while a network interface other than loopback
// is up and carries a default route (IPv4 or IPv6), read from getifaddrs and the kernel's route tables
// every few seconds on the main run loop. A change posts kChangedNotification there, with the monitor
// (a Reachability*) as its object. There is no cellular network here: the status is never WWAN.
// Main thread only.
class Reachability {
public:
    enum class Status { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    static constexpr const char* kChangedNotification = "kQzNetworkReachabilityChangedNotification";
    static constexpr double kPollInterval = 3.0;

    static std::unique_ptr<Reachability> reachabilityForInternetConnection();
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Starts watching (the status is read at once); answers whether it watches.
    bool startNotifier();
    void stopNotifier();
    Status currentReachabilityStatus() const;

    // Test hook: the status is this one until cleared (none), whatever the system says; a change posts
    // the notification at once.
    void setForcedStatus(std::optional<Status> status);
    // Test hook: where the system's status is read from at each poll (none: the route tables and interfaces).
    void setSystemStatusReader(std::function<Status()> reader) { m_reader = std::move(reader); }

    // Whether the route tables (the text of /proc/net/route and /proc/net/ipv6_route) give a default
    // route through one of the interfaces that are up.
    static bool hasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes,
        const std::set<std::string>& upInterfaces);
    // The interfaces that are up and running, loopback left out.
    static std::set<std::string> upInterfaces();

private:
    Reachability() = default;
    Status readSystemStatus() const;
    // Reads the status now and posts the notification when it changed.
    void poll();

    Status m_status = Status::NotReachable;
    std::optional<Status> m_forced;
    std::function<Status()> m_reader;
    std::shared_ptr<Timer> m_timer;
};

} // namespace platform

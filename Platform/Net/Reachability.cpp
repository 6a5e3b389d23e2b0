#include "Platform/Net/Reachability.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <sstream>

namespace platform {

namespace {

constexpr unsigned kRouteUp = 0x0001; // RTF_UP

} // namespace

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    std::unique_ptr<Reachability> monitor(new Reachability);
    monitor->m_status = monitor->readSystemStatus();
    return monitor;
}

Reachability::~Reachability() { stopNotifier(); }

bool Reachability::startNotifier()
{
    if (m_timer && m_timer->isValid())
        return true;
    m_status = currentReachabilityStatus();
    m_timer = RunLoop::main().scheduleTimer(kPollInterval, true, [this] { poll(); });
    return true;
}

void Reachability::stopNotifier()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

Reachability::Status Reachability::currentReachabilityStatus() const
{
    return m_forced ? *m_forced : readSystemStatus();
}

void Reachability::setForcedStatus(std::optional<Status> status)
{
    m_forced = status;
    poll();
}

void Reachability::poll()
{
    Status now = currentReachabilityStatus();
    if (now == m_status)
        return;
    m_status = now;
    NotificationCenter::defaultCenter().post(kChangedNotification, this);
}

Reachability::Status Reachability::readSystemStatus() const
{
    if (m_reader)
        return m_reader();
    std::string ipv4 = Files::readText("/proc/net/route").value_or("");
    std::string ipv6 = Files::readText("/proc/net/ipv6_route").value_or("");
    return hasDefaultRoute(ipv4, ipv6, upInterfaces()) ? Status::ReachableViaWiFi : Status::NotReachable;
}

std::set<std::string> Reachability::upInterfaces()
{
    std::set<std::string> names;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return names;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        unsigned flags = entry->ifa_flags;
        if (entry->ifa_name && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK))
            names.insert(entry->ifa_name);
    }
    ::freeifaddrs(list);
    return names;
}

bool Reachability::hasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes,
    const std::set<std::string>& upInterfaces)
{
    // /proc/net/route: a header line, then "Iface Destination Gateway Flags RefCnt Use Metric Mask ...",
    // addresses in hex; the default route has destination and mask 0.
    std::istringstream v4{std::string(ipv4Routes)};
    std::string line;
    bool header = true;
    while (std::getline(v4, line)) {
        if (header) {
            header = false;
            continue;
        }
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination == "00000000" && mask == "00000000" && (flagBits & kRouteUp) && upInterfaces.count(iface))
            return true;
    }
    // /proc/net/ipv6_route: "destination prefix-length source source-length next-hop metric refcount use
    // flags iface"; the default route is ::/0.
    std::istringstream v6{std::string(ipv6Routes)};
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, iface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >> flags
                >> iface))
            continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination == std::string(32, '0') && prefix == "00" && (flagBits & kRouteUp) && upInterfaces.count(iface))
            return true;
    }
    return false;
}

} // namespace platform

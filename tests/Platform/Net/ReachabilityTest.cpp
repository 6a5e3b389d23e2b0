/*
 * Tests two things. The first is hasDefaultRoute, a pure function over IPv4 and IPv6 route-table
 * text and a set of interfaces that are up. The second is the change notifier, under a manual
 * clock driven by the main run loop. In one case a forced status sets what the monitor reports; in
 * the other an injected reader is polled. Each test registers its observer on the default center
 * and removes it before the monitor is destroyed.
 */
#include "Platform/Net/Reachability.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

using platform::Reachability;

namespace {

constexpr const char* kIpv4Header
    = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(ReachabilityTest, ADefaultRouteThroughAnInterfaceThatIsUp)
{
    // The first row has an all-zero destination and mask on wlan0, which makes it the default. The
    // second row covers only a local network.
    std::string v4Default = std::string(kIpv4Header) + "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        + "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";
    std::string v4LocalOnly = std::string(kIpv4Header) + "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // Destination and mask match v4Default's default row, but the flags field differs, and the
    // case table expects this row not to count.
    std::string v4DownRoute = std::string(kIpv4Header) + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    std::string zeros(32, '0');
    // A space-separated IPv6 row with an all-zero destination and prefix, leaving through eth0.
    std::string v6Default = zeros + " 00 " + zeros
        + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n";
    // The kernel's unreachable default through loopback.
    std::string v6Unreachable = zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200 lo\n";
    struct Case {
        const char* name;
        std::string v4;
        std::string v6;
        std::set<std::string> up;
        bool reachable;
    } cases[] = {
        {"IPv4 default via an interface that is up", v4Default, "", {"wlan0"}, true},
        {"the interface is down", v4Default, "", {"eth0"}, false},
        {"only a local network", v4LocalOnly, "", {"eth0"}, false},
        {"a default route that is not up", v4DownRoute, "", {"eth0"}, false},
        {"IPv6 default", std::string(kIpv4Header), v6Default, {"eth0"}, true},
        {"IPv6 unreachable through loopback", std::string(kIpv4Header), v6Unreachable, {"eth0"}, false},
        {"nothing at all", "", "", {}, false},
        {"garbage", "x\ny z\n", "nonsense\n", {"x", "y"}, false},
    };
    // Text is passed in directly, so no system file is read. The case name is printed with any
    // mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(Reachability::hasDefaultRoute(c.v4, c.v6, c.up), c.reachable) << c.name;
}

// The status follows a forced state, and each change posts one notification with the monitor as object.
TEST(ReachabilityTest, AForcedStatePostsOneNotificationPerChange)
{
    // Under the manual clock, time moves only through the runFor calls, so the timing below is
    // exact.
    platform::Clock::useManual();
    auto monitor = Reachability::reachabilityForInternetConnection();
    monitor->setForcedStatus(Reachability::Status::NotReachable);
    // The observer is added after the notifier starts, so only changes made after that point are
    // recorded.
    monitor->startNotifier();
    std::vector<Reachability::Status> seen;
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, Reachability::kChangedNotification,
        [&](const platform::Notification& n) {
            // The notification's object is a Reachability*. It is checked for null before it is
            // dereferenced and compared with the monitor.
            Reachability* const* sender = n.objectAs<Reachability*>();
            ASSERT_TRUE(sender);
            EXPECT_EQ(*sender, monitor.get());
            seen.push_back((*sender)->currentReachabilityStatus());
        });
    monitor->setForcedStatus(Reachability::Status::ReachableViaWiFi);
    // Forcing the same status again must post nothing, which is why the expected list has a single
    // ReachableViaWiFi.
    monitor->setForcedStatus(Reachability::Status::ReachableViaWiFi);
    platform::RunLoop::main().runFor(9);
    monitor->setForcedStatus(Reachability::Status::NotReachable);
    platform::RunLoop::main().runFor(9);
    EXPECT_EQ(seen,
        (std::vector<Reachability::Status>{Reachability::Status::ReachableViaWiFi,
            Reachability::Status::NotReachable}));
    // Removed before the monitor is reset, because the callback holds references to seen and
    // monitor.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    monitor.reset();
}

// Without a forced state, the system's status is read every 3 s: a change shows in the next read, not before.
TEST(ReachabilityTest, TheSystemIsReadEveryThreeSeconds)
{
    platform::Clock::useManual();
    auto monitor = Reachability::reachabilityForInternetConnection();
    Reachability::Status system = Reachability::Status::NotReachable;
    // The reader captures system by reference, so each later assignment changes what the next poll
    // returns.
    monitor->setSystemStatusReader([&] { return system; });
    monitor->startNotifier();
    int posted = 0, observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(&observer, Reachability::kChangedNotification,
        [&](const platform::Notification&) { ++posted; });
    // The clock is at 1 when system changes. By 2.9 no read has happened, so nothing is posted. By
    // 3.1 the read at 3 has seen the change.
    platform::RunLoop::main().runFor(1);
    system = Reachability::Status::ReachableViaWiFi;
    platform::RunLoop::main().runFor(1.9);
    EXPECT_EQ(posted, 0);
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(posted, 1);
    system = Reachability::Status::NotReachable;
    // system changed at 3.1. At 5.9 the read at 6 has not yet come. At 6.3 it has, so a second
    // notification is posted.
    platform::RunLoop::main().runFor(2.8);
    EXPECT_EQ(posted, 1);
    platform::RunLoop::main().runFor(0.4);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(monitor->currentReachabilityStatus(), Reachability::Status::NotReachable);
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    monitor.reset();
}

} // namespace

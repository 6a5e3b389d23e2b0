#pragma once

#include "Platform/Foundation/InstanceChannel.h"

#include <optional>
#include <string>

namespace platform {

class HomeLock;

enum class HomeClaim {
    Taken, // this start holds the home and runs
    HandedOver, // the app running with the home took the address
    InUse, // the app running with the home is up, and this start is none it could take
    NoAnswer, // an app holds the home and took nothing by the deadline (`error` says why)
    Unreachable, // an app holds the home and could take nothing from this start, whatever it did (`error` says why)
    Unusable, // the lock file cannot be used (the lock's error() says why)
};

// One app per home, as a start sees it: it takes the home's lock, or hands its launch address to the app that holds
// it. A start the running app cannot take over (it names files of its own: no address, `handOver` none) only asks
// whether that app is up. An app that does not answer (it quits, or is still starting up) is asked again, and the
// lock tried again, until `deadline`: once that app has ended its lock is free and this start takes the home itself.
// A start that no app could take (its address, or the channel's socket path, is too long) is told so at once.
HomeClaim claimHome(HomeLock& lock, const std::optional<std::string>& handOver, InstanceChannel::Deadline deadline,
    std::string& error, InstanceChannel::PeerUser peerUser = &InstanceChannel::credentialsUser);

} // namespace platform

#include "Platform/Foundation/HomeClaim.h"

#include "Platform/Foundation/HomeLock.h"

#include <algorithm>
#include <thread>

namespace platform {

namespace {
// Between two tries while the running app starts up or ends.
constexpr auto kRetryPause = std::chrono::milliseconds(20);
} // namespace

HomeClaim claimHome(HomeLock& lock, const std::optional<std::string>& handOver, InstanceChannel::Deadline deadline,
    std::string& error, InstanceChannel::PeerUser peerUser)
{
    for (;;) {
        lock.tryAgain();
        if (lock.state() == HomeLock::State::Held)
            return HomeClaim::Taken;
        if (lock.state() == HomeLock::State::Unusable)
            return HomeClaim::Unusable;
        if (lock.identity()) {
            // Nothing the running app does would change it: waiting would only put off saying so.
            error = InstanceChannel::obstacle(*lock.identity(), handOver);
            if (!error.empty())
                return HomeClaim::Unreachable;
            if (!handOver && InstanceChannel::ask(*lock.identity(), deadline, error, peerUser))
                return HomeClaim::InUse;
            if (handOver && InstanceChannel::send(*lock.identity(), *handOver, deadline, error, peerUser))
                return HomeClaim::HandedOver;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return HomeClaim::NoAnswer;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryPause, deadline - now));
    }
}

} // namespace platform

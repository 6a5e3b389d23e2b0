#include "Platform/Audio/AudioCallFaults.h"

#include <array>
#include <atomic>

namespace platform {

namespace {
std::array<std::atomic<OSStatus>, size_t(AudioCallFaults::Call::Count)> g_faults{};
}

void AudioCallFaults::set(Call call, OSStatus status)
{
    if (call < Call::Count)
        g_faults[size_t(call)] = status;
}

void AudioCallFaults::clear()
{
    for (auto& fault : g_faults)
        fault = AudioError::kNone;
}

OSStatus AudioCallFaults::check(Call call)
{
    return call < Call::Count ? g_faults[size_t(call)].load() : AudioError::kNone;
}

} // namespace platform

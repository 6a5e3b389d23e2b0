#pragma once

#include <cstdint>

namespace platform {

// One buffer of an audio queue. The queue allocates and owns it; its owner fills it (output) or reads it
// (input) while the queue does not hold it, i.e. between a callback and the next enqueue.
struct AudioQueueBuffer {
    const uint32_t audioDataBytesCapacity = 0;
    void* const audioData = nullptr;
    uint32_t audioDataByteSize = 0;
    void* userData = nullptr;
    uint32_t packetDescriptionCapacity = 0;
    uint32_t packetDescriptionCount = 0;
};

} // namespace platform

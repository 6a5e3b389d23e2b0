#pragma once

#include <cstdint>

// Told of the audio session's interruptions: state 1 when one begins, 0 when it ends.
class AudioSessionListenerDelegate {
public:
    virtual ~AudioSessionListenerDelegate() = default;
    virtual void asInterruptionListener(uint32_t state) = 0;
};

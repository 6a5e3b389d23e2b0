#pragma once

#include "Platform/Audio/AudioTypes.h"

namespace platform {

// Tests: makes chosen queue calls fail with a chosen status, to exercise the app's failure paths. A
// failing call changes nothing. Cleared whenever the audio devices are installed or reset.
class AudioCallFaults {
public:
    enum class Call {
        InputNew,
        InputGetStreamDescription,
        InputAllocateBuffer,
        InputEnqueueBuffer,
        InputStart,
        InputStop,
        OutputNew,
        OutputAllocateBuffer,
        OutputEnqueueBuffer,
        OutputStart,
        OutputStop,
        OutputPause,
        OutputSetVolume,
        OutputAddPropertyListener,
        Count
    };

    // `status` 0 makes the call work again.
    static void set(Call call, OSStatus status);
    static void clear();
    // The status the call must answer, 0 when it should go ahead.
    static OSStatus check(Call call);
};

} // namespace platform

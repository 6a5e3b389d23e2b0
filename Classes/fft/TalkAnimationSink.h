#pragma once

#include <cstdint>

// Receiver of the mouth levels of a finished reply (the talk animation). The processor calls it with its
// own lock held, on whichever thread hands the levels over; the receiver copies the values.
class TalkAnimationSink {
public:
    virtual ~TalkAnimationSink() = default;

    // `count` may be below 1 (a very short reply); the receiver then keeps one value.
    virtual void setAudioChunks(const int32_t* chunks, int32_t count, int32_t chunksToRepeatAtEnd) = 0;
};

#pragma once

namespace platform {

// A playback device: pulls the mix of the output queues from the mixer at its own rate.
class AudioPlaybackSink {
public:
    virtual ~AudioPlaybackSink() = default;
    // Stops pulling and completes whatever it writes (an output file is finished cleanly).
    virtual void finish() = 0;
    // After finish(): whether what it wrote (an output file) holds all that played. False once a write failed.
    virtual bool wroteWhole() const { return true; }
};

} // namespace platform

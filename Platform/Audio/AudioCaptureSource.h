#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <functional>

namespace platform {

class AudioCaptureHub;

// A capture device: delivers what it hears, in the device format, to the hub while capture runs.
class AudioCaptureSource {
public:
    virtual ~AudioCaptureSource() = default;
    virtual bool isAvailable() const = 0;
    // Called when the first queue starts capturing; idempotent.
    virtual OSStatus startCapture() = 0;
    // Called when no queue captures any more.
    virtual void stopCapture() = 0;
    // Closes the device for good (the app quits or the devices are replaced).
    virtual void finish() { }

    // Told when the device appears or disappears, on any thread.
    void setAvailabilityObserver(std::function<void(bool)> observer) { m_availabilityObserver = std::move(observer); }

protected:
    void availabilityChanged(bool available)
    {
        if (m_availabilityObserver)
            m_availabilityObserver(available);
    }

private:
    std::function<void(bool)> m_availabilityObserver;
};

} // namespace platform

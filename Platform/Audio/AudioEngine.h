#pragma once

#include "Platform/Audio/AudioCaptureHub.h"
#include "Platform/Audio/AudioMixer.h"
#include "Platform/Audio/AudioTypes.h"

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class AudioCaptureSource;
class AudioInputQueue;
class AudioOutputQueue;
class AudioPlaybackSink;
class FakeAudioDevice;

// The machine's audio hardware: one capture device and one playback device, shared by every queue.
// The devices are chosen at first use from Options::current(): --audio-in / --audio-out "default" (SDL),
// "none" or a file (a sound file in, a WAV file out); with --virtual-time, a device driven by the main run
// loop's timers.
class AudioEngine {
public:
    static AudioEngine& shared();

    // The app's hooks: open the devices now (so an output file records from launch), and complete them
    // on quit (the output file is finished cleanly).
    static void start();
    // finish() is false when the output file (--audio-out) lacks some of what played, or was never made.
    static bool finish();

    // Tests: replaces the devices with a fake driven by RunLoop::main()'s timers (manual clock).
    FakeAudioDevice& installFakeDevice();
    // Drops the devices; the next use chooses them from the options again. Queues must be gone.
    void reset();

    bool isInputAvailable();
    // The speakers were asked for (--audio-out default) and none opened: whatever plays goes nowhere.
    bool speakersMissing();
    // Told of the capture device appearing and disappearing, on any thread.
    void setInputAvailabilityObserver(std::function<void(bool)> observer);

    // Used by the queues.
    OSStatus beginCapture(AudioInputQueue* queue);
    void endCapture(AudioInputQueue* queue);
    void attachOutput(AudioOutputQueue* queue);
    void detachOutput(AudioOutputQueue* queue);
    // An interruption of the session: every playback queue pauses, as the machine would make it.
    void interruptPlayback();

    ~AudioEngine();

private:
    AudioEngine();
    void ensureDevices();
    void installDevices(std::shared_ptr<AudioCaptureSource> capture, std::shared_ptr<AudioPlaybackSink> playback);
    // False when the playback device's output file lacks something.
    bool dropDevices();

    std::recursive_mutex m_mutex;
    AudioCaptureHub m_hub;
    AudioMixer m_mixer;
    std::shared_ptr<AudioCaptureSource> m_capture;
    std::shared_ptr<AudioPlaybackSink> m_playback;
    std::function<void(bool)> m_availabilityObserver;
    bool m_chosen = false;
    bool m_speakersMissing = false;
    // The output file asked for could not be made: nothing of the run's sound is in it.
    bool m_outputRefused = false;
};

} // namespace platform

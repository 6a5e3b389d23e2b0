#pragma once

#include "Platform/Audio/AudioCaptureSource.h"
#include "Platform/Audio/AudioPlaybackSink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioCaptureHub;
class AudioFileDecoder;
class AudioMixer;
class Timer;
class WavWriter;

// Capture and playback devices driven by a repeating timer on the main run loop, for tests and for
// --virtual-time. Every 0.1 s of (manual) clock time it delivers one capture buffer's worth of the
// capture script (1103 frames) to the running input queues and waits until their callbacks have
// returned, then takes 0.1 s of the mix at the device rate (11025 frames a second) from the output
// queues. Like a room, the script plays on from the moment capture first starts, whether or not a
// queue is capturing; after its end the room is silent. A playback file holds the device's whole life:
// finish() adds the part of a tick since the last one, so a run of Q seconds writes Q times 11025 frames
// (rounded), wherever its end falls against the ticks.
class FakeAudioDevice : public AudioCaptureSource, public AudioPlaybackSink {
public:
    static constexpr double kTickSeconds = 0.1;
    static constexpr uint32_t kCaptureFramesPerTick = 1103;

    FakeAudioDevice(AudioCaptureHub& hub, AudioMixer& mixer);
    ~FakeAudioDevice() override;

    // The capture script: what the microphone hears, in order.
    void addCaptureSamples(const std::vector<int16_t>& samples);
    // A sound file (any format the decoder reads), heard after the samples given so far; decoded as it is
    // heard. kInvalidFile when it cannot be read, with the reason in `error`.
    OSStatus addCaptureFile(const std::string& path, std::string* error = nullptr);
    // Frames of the script heard so far.
    uint64_t captureFramesHeard() const { return m_capturePosition; }
    // Unplugs or plugs the microphone (observers are told).
    void setInputAvailable(bool available);

    // Every sample the speaker played since the device was installed (the mix, silence included).
    const std::vector<int16_t>& playedSamples() const { return m_played; }
    void clearPlayedSamples() { m_played.clear(); }
    void setKeepPlayedSamples(bool keep) { m_keepPlayed = keep; }
    // Writes what the speaker plays to a WAV file as well.
    OSStatus setPlaybackFile(const std::string& path);

    bool isAvailable() const override { return m_available; }
    OSStatus startCapture() override;
    void stopCapture() override { }
    void finish() override;
    bool wroteWhole() const override { return m_wroteWhole; }

private:
    void tick();
    // Takes `frames` frames of the mix, heard from `time` on, for the speaker and the file.
    void play(size_t frames, double time);

    AudioCaptureHub& m_hub;
    AudioMixer& m_mixer;
    std::shared_ptr<Timer> m_timer;
    std::vector<int16_t> m_script;
    std::unique_ptr<AudioFileDecoder> m_captureFile;
    uint64_t m_capturePosition = 0;
    bool m_captureStarted = false;
    bool m_available = true;
    uint64_t m_ticks = 0;
    // When the device was made, and the frames it has played since.
    double m_start = 0;
    uint64_t m_framesPlayed = 0;
    std::vector<int16_t> m_chunk;
    std::vector<int16_t> m_played;
    bool m_keepPlayed = true;
    std::unique_ptr<WavWriter> m_writer;
    bool m_wroteWhole = true;
};

} // namespace platform

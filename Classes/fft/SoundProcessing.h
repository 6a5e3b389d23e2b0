#pragma once

#include "Classes/Engine/AQRecorder.h"
#include "Classes/fft/PitchShifter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TalkAnimationSink;

// Turns captured speech (16-bit mono at 11025 Hz) into the character's voice: learns the room's noise,
// finds where speech starts and ends, pitch-shifts and slows it, keeps the result for playback and
// measures the mouth loudness of every 0.1 s of it.
//
// Threads: the capture thread feeds it; the main thread changes the mode, flushes, hands the mouth levels
// over and reads the output. All of those take the processor's one recursive lock (`GetLock`), which the
// capture callback and the talk animation take too. The flags the scene polls are atomic.
class SoundProcessing {
public:
    // One second of the voice format; larger buffers are taken in slices.
    static constexpr uint32_t kMaxInputSamples = AQRecorder::kSampleRate;
    static constexpr int32_t kSamplesPerBin = 1102; // one mouth level per 0.1 s of output
    static constexpr int32_t kPitchSamplesNeeded = 5512;
    // Quiet buffers (of about 0.1 s) that end an utterance, and as many when the user asked to wait longer.
    static constexpr int32_t kSilenceBuffers = 5;
    static constexpr int32_t kLongerSilenceBuffers = 30;
    // The room's level is the quietest of its last five buffers.
    static constexpr int32_t kNoisePeakCount = 5;
    // The voices SetSoundMode chooses from: the character's (pitch-shifted and slowed), the one for any mode
    // but the phone's; and the phone's (unshifted, band-filtered, with a short echo).
    static constexpr int32_t kSoundModeCharacter = 0;
    static constexpr int32_t kSoundModePhone = 1;

    struct PitchStatus {
        int32_t detectedPitch;
        float pitchSemiTones;
    };

    // `shifter` is normally null: the processor then makes its own (initSoundTouch).
    SoundProcessing(uint32_t capacity, uint32_t chunkSize, std::unique_ptr<PitchShifter> shifter = nullptr);
    ~SoundProcessing();
    SoundProcessing(const SoundProcessing&) = delete;
    SoundProcessing& operator=(const SoundProcessing&) = delete;

    // Processes one captured buffer; answers the output samples received during this call.
    int32_t Add16BitData(const int16_t* samples, uint32_t count);
    void FlushProcessingBuffer();
    void ClearBuffer();
    // Writes up to `count` playable samples from `start` on, normalised to a peak of 25000.
    int32_t ReadFromBuffer(int16_t* destination, uint32_t start, int32_t count);
    int32_t CopyBuffer(int16_t* destination, int32_t count);
    void SetSoundMode(int32_t mode);
    void SetSilenceListeningTime(bool longer);

    void HandlePitchCorrection(const float* samples, uint32_t count);
    int32_t DoPhoneFilter(const float* input, float* output, int32_t count);
    void UpdateAnimationFrames();
    void SyncAnimationFrames();

    bool IsSpeechStarted() const { return m_speechStarted; }
    bool IsSpeechEnded() const { return m_speechEnded; }
    void SetSpeechEnded(bool ended) { m_speechEnded = ended; }
    void RequestClear() { m_clearRequested = true; }
    void SetTalkAnimation(TalkAnimationSink* animation);
    TalkAnimationSink* GetTalkAnimation() const { return m_talkAnimation; }
    PitchStatus GetPitchStatus() const { return {m_detectedPitch, m_pitchSemiTones}; }
    // The lock of the capture callback and of the talk animation. Never hold it while stopping capture:
    // the stop waits for a callback that may be waiting for this lock.
    std::recursive_mutex& GetLock() { return m_lock; }

    // Read-outs for diagnostics and tests (taken under the lock).
    int32_t soundMode() const
    {
        std::lock_guard guard(m_lock);
        return m_soundMode;
    }
    int32_t writeIndex() const
    {
        std::lock_guard guard(m_lock);
        return m_writeIndex;
    }
    int32_t trimSamples() const
    {
        std::lock_guard guard(m_lock);
        return m_trimSamples;
    }
    int32_t noiseLevel() const
    {
        std::lock_guard guard(m_lock);
        return m_noiseLevel;
    }
    int32_t buffersSeen() const
    {
        std::lock_guard guard(m_lock);
        return m_buffersSeen;
    }
    int32_t binsUsed() const
    {
        std::lock_guard guard(m_lock);
        return m_binsUsed;
    }
    int32_t binCapacity() const
    {
        std::lock_guard guard(m_lock);
        return m_binCapacity;
    }
    const int32_t* loudnessBins() const
    {
        std::lock_guard guard(m_lock);
        return m_loudnessBins.data();
    }
    float peakMagnitude() const
    {
        std::lock_guard guard(m_lock);
        return m_peakMagnitude;
    }
    const float* outputBuffer() const
    {
        std::lock_guard guard(m_lock);
        return m_outputBuffer.data();
    }

private:
    // What is heard before the room is known is kept for up to two seconds (see listenForTheRoom).
    static constexpr uint32_t kLookbackSamples = 2 * kMaxInputSamples;
    static constexpr size_t kLookbackBuffers = 32;

    int32_t processBuffer(const int16_t* samples, uint32_t count);
    int32_t judgeBuffer(const int16_t* samples, uint32_t count);
    int32_t listenForTheRoom(const int16_t* samples, uint32_t count);
    int32_t judgeKeptBuffers();
    void keepAsPreSpeech(const int16_t* samples, uint32_t count);
    void startSpeech();
    void countQuietBuffer(const int16_t* samples, uint32_t count);
    int32_t feedSpeech(const int16_t* samples, uint32_t count);
    bool lastPeaksAlike() const;
    int32_t collectOutput();
    void endUtterance();

    void UpdateSilenceAvg(const int16_t* samples, uint32_t count);
    void AddNewSilenceFrameMax(int32_t peak);
    void CalcNewSilenceAvg();
    static void ConvertInt16ToFloat(const int16_t* samples, float* floats, uint32_t count);
    static void FindMaxForNormalization(const float* floats, uint32_t count, float& peak);
    float GetAudioSampleAtOffset(int64_t position, int32_t offset, int32_t end) const;

    mutable std::recursive_mutex m_lock;

    // None until the constructor's first SetSoundMode, so that its choice is taken.
    static constexpr int32_t kSoundModeUnset = -1;
    int32_t m_soundMode = kSoundModeUnset;
    std::vector<float> m_outputBuffer;
    int32_t m_preSpeechCount = 0;
    int32_t m_writeIndex = 0;
    int32_t m_silentSamples = 0;
    int32_t m_trimSamples = 0;
    float m_peakMagnitude = 0;
    int32_t m_noiseLevel = 0;
    std::vector<float> m_pitchBuffer;
    int32_t m_pitchSampleCount = 0;
    std::atomic<int32_t> m_detectedPitch{2};
    std::atomic<float> m_pitchSemiTones{2.0f};
    std::atomic<bool> m_speechEnded{false};
    std::atomic<bool> m_speechStarted{false};
    int32_t m_echoDelay = 0;
    int32_t m_silentBufferCount = 0;
    int32_t m_buffersSeen = 0;
    std::atomic<TalkAnimationSink*> m_talkAnimation{nullptr};
    std::atomic<bool> m_clearRequested{false};
    int32_t m_noisePeaks[5] = {0, 0, 0, 0, 0};
    // How many of the noise peaks are measured room sound (the rest are the zeros of construction).
    int32_t m_noisePeaksMeasured = 0;
    std::unique_ptr<PitchShifter> m_soundTouch;
    std::vector<float> m_conversionBuffer;
    std::vector<int16_t> m_preSpeechBuffer;
    // The room has been heard; until then what is heard is kept (m_lookback) rather than judged.
    bool m_roomKnown = false;
    std::vector<int16_t> m_lookback;
    std::array<uint32_t, kLookbackBuffers> m_lookbackCounts{};
    uint32_t m_lookbackSamples = 0;
    uint32_t m_lookbackBuffers = 0;
    std::vector<int32_t> m_loudnessBins;
    int32_t m_binCapacity = 0;
    int32_t m_binsUsed = 0;
    int32_t m_capacity = 0;
    int32_t m_chunkSize = 0;
    int32_t m_silenceListeningTime = kSilenceBuffers;

    // Work space allocated once, so that processing a buffer allocates nothing.
    std::vector<float> m_smoothed; // the pitch estimation's filtered copy of pitchBuffer
    std::vector<float> m_phoneInput; // the phone filter's copy of one received chunk
};

// The speech-start test: more than 20 samples above the start threshold and a mean level of 50 or more.
bool isSpeachStart(const int16_t* samples, uint32_t count, int16_t noiseLevel);
// The quiet-buffer test: fewer than 20 samples above the quiet threshold.
bool isSilenceInBuffer(const int16_t* samples, uint32_t count, int16_t noiseLevel);
// Largest |sample| (0 for an empty buffer).
int32_t calcAverageMaxLimit(const int16_t* samples, uint32_t count);
float mixAudioSamples(float a, float b);
float GetNormFactorToInt(float peak);
std::unique_ptr<PitchShifter> initSoundTouch();
// The pitch in Hz of the strongest period of `values`, or 0.
float autoCorrelation(const float* values, int32_t count, int32_t maxLag, int32_t sampleRate);

// The thresholds of the two tests, limited to the 16-bit range.
int32_t speechStartThreshold(int32_t noiseLevel);
int32_t silenceThreshold(int32_t noiseLevel);

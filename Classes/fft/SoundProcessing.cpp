#include "Classes/fft/SoundProcessing.h"

#include "Classes/fft/PitchShifter.h"
#include "Classes/fft/SoundTouchShifter.h"
#include "Classes/fft/TalkAnimationSink.h"
#include "Platform/Foundation/Log.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kLevelLimit = 32767;
// calcAverageMaxLimit's ceiling (sample units), kept as it was set. An int16_t's magnitude is at most 32768 (that
// of -32768), below it: the ceiling never cuts, and the answer is always the buffer's own peak.
constexpr int32_t kPeakCeiling = 32785;
constexpr float kInt16ToFloat = 3.0517578125e-05f; // 1 / 32768
constexpr float kPlaybackPeak = 25000.0f;

// Where the pitch estimation looks: past the first 0.2 s of speech, over windows of at most 0.1 s.
constexpr int32_t kPitchSkip = 2204;
constexpr int32_t kPitchMaxLag = 1102;
constexpr float kPitchNone = 1200.0f;

// Low-pass filter applied before the pitch estimation (its output lags by two samples).
constexpr float kSmoothing[5] = {0.09156825f, 0.24874264f, 0.31937814f, 0.24874264f, 0.09156825f};

// The phone voice: a 20-tap band filter, symmetric.
constexpr float kPhoneFilter[20] = {
    0.055801f,
    0.008766f,
    0.061551f,
    0.012679f,
    -0.0f,
    -0.018314f,
    -0.131896f,
    -0.029803f,
    -0.353405f,
    0.450783f,
    0.450783f,
    -0.353405f,
    -0.029803f,
    -0.131896f,
    -0.018314f,
    -0.0f,
    0.012679f,
    0.061551f,
    0.008766f,
    0.055801f,
};

constexpr int32_t kLevelSteps = 32;
constexpr int32_t kLevelMinSamples = 23;

// The share of the quiet run that ended an utterance which is cut from the reply; the rest stays in it.
constexpr double kQuietRunCut = 0.5;
constexpr double kLongerQuietRunCut = 0.9;
// Mouth levels at the end of a reply that are not handed over: they measure the quiet run that ended it.
constexpr int32_t kQuietRunBins = 4;
constexpr int32_t kLongerQuietRunBins = 23;

// The speech-start test: a sample is loud above the larger of the room's level times the factor and the
// room's level plus the margin (sample units); speech starts with more than kStartLoudSamples loud samples
// and a mean magnitude of at least kStartMeanLevel (sample units).
constexpr double kStartFactor = 1.3;
constexpr int32_t kStartMargin = 2000;
constexpr int32_t kStartLoudSamples = 20;
constexpr int64_t kStartMeanLevel = 50;
// The quiet-buffer test: the same threshold with its own factor and margin (sample units); a buffer is quiet
// with fewer than kQuietLoudSamples samples above it.
constexpr double kQuietFactor = 1.2;
constexpr int32_t kQuietMargin = 1000;
constexpr int32_t kQuietLoudSamples = 20;

// Buffers whose peaks differ by no more than the quiet test's factor are one steady sound.
constexpr double kAlikePeaks = kQuietFactor;

// The character's voice: the rate lowered by 30 per cent, and the pitch raised by up to two semitones.
constexpr float kVoiceRateChange = -30.0f; // per cent
constexpr float kVoicePitchShift = 2.0f; // semitones
// SoundTouch's time-stretch tuning for speech at 11025 Hz (milliseconds).
constexpr int kSequenceMs = 40;
constexpr int kSeekWindowMs = 15;
constexpr int kOverlapMs = 8;

// Estimates outside (kLowestPitchHz, kHighestPitchHz) are no voice. A voice below kFullShiftPitchHz gets the
// whole shift, one from kNoShiftPitchHz on none, one between a share falling linearly over kShiftRampHz.
constexpr float kLowestPitchHz = 20.0f;
constexpr float kHighestPitchHz = 700.0f;
constexpr float kFullShiftPitchHz = 170.0f;
constexpr float kNoShiftPitchHz = 260.0f;
constexpr float kShiftRampHz = kNoShiftPitchHz - kFullShiftPitchHz; // 90 Hz

int32_t absolute(int16_t sample) { return sample < 0 ? -int32_t(sample) : int32_t(sample); }

// Thresholds are computed in 32 bits and kept within the 16-bit range, so a loud room can never wrap
// them negative and make every sample count as loud.
int32_t limitedThreshold(int32_t noiseLevel, double factor, int32_t margin)
{
    int64_t scaled = int64_t(double(noiseLevel) * factor);
    int64_t shifted = int64_t(noiseLevel) + margin;
    return int32_t(std::min<int64_t>(std::max(scaled, shifted), kLevelLimit));
}

int32_t countAbove(const int16_t* samples, uint32_t count, int32_t threshold)
{
    int32_t loud = 0;
    for (uint32_t i = 0; i < count; ++i)
        loud += absolute(samples[i]) > threshold;
    return loud;
}

} // namespace

// ---- free functions --------------------------------------------------------------------------------

int32_t speechStartThreshold(int32_t noiseLevel) { return limitedThreshold(noiseLevel, kStartFactor, kStartMargin); }
int32_t silenceThreshold(int32_t noiseLevel) { return limitedThreshold(noiseLevel, kQuietFactor, kQuietMargin); }

bool isSpeachStart(const int16_t* samples, uint32_t count, int16_t noiseLevel)
{
    int32_t threshold = speechStartThreshold(noiseLevel);
    int32_t loud = 0;
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t a = absolute(samples[i]);
        loud += a > threshold;
        sum += a;
    }
    return loud > kStartLoudSamples && sum >= kStartMeanLevel * int64_t(count);
}

bool isSilenceInBuffer(const int16_t* samples, uint32_t count, int16_t noiseLevel)
{
    return countAbove(samples, count, silenceThreshold(noiseLevel)) < kQuietLoudSamples;
}

int32_t calcAverageMaxLimit(const int16_t* samples, uint32_t count)
{
    int32_t peak = 0;
    for (uint32_t i = 0; i < count; ++i)
        peak = std::max(peak, absolute(samples[i]));
    return std::min(peak, kPeakCeiling);
}

float mixAudioSamples(float a, float b) { return std::clamp(a + b - a * b, -1.0f, 1.0f); }

float GetNormFactorToInt(float peak) { return peak == 0.0f ? kPlaybackPeak : kPlaybackPeak / peak; }

std::unique_ptr<PitchShifter> initSoundTouch()
{
    auto shifter = std::make_unique<SoundTouchShifter>();
    shifter->setSampleRate(AQRecorder::kSampleRate);
    shifter->setChannels(1);
    shifter->setTempoChange(0);
    shifter->setPitchSemiTones(kVoicePitchShift);
    shifter->setRateChange(kVoiceRateChange);
    shifter->setSetting(SETTING_USE_QUICKSEEK, 0);
    shifter->setSetting(SETTING_USE_AA_FILTER, 0);
    shifter->setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
    shifter->setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
    shifter->setSetting(SETTING_OVERLAP_MS, kOverlapMs);
    return shifter;
}

float autoCorrelation(const float* values, int32_t count, int32_t maxLag, int32_t sampleRate)
{
    int32_t length = std::min(count, maxLag);
    int32_t bestLag = 0;
    float best = 0.0f;
    for (int32_t lag = 10; lag < length; ++lag) {
        // Eight partial sums let the compiler use vector registers; this runs ~1100 times per window.
        float partial[8] = {};
        int32_t terms = length - lag;
        int32_t j = 0;
        for (; j + 8 <= terms; j += 8)
            for (int k = 0; k < 8; ++k)
                partial[k] += values[j + k] * values[j + k + lag];
        float sum = 0.0f;
        for (; j < terms; ++j)
            sum += values[j] * values[j + lag];
        for (float p : partial)
            sum += p;
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    if (bestLag == 0)
        return 0.0f;
    return float(sampleRate / bestLag);
}

// ---- construction ----------------------------------------------------------------------------------

SoundProcessing::SoundProcessing(uint32_t capacity, uint32_t chunkSize, std::unique_ptr<PitchShifter> shifter)
    : m_outputBuffer(capacity)
    , m_pitchBuffer(kMaxInputSamples)
    , m_soundTouch(shifter ? std::move(shifter) : initSoundTouch())
    , m_conversionBuffer(kMaxInputSamples)
    , m_preSpeechBuffer(kMaxInputSamples)
    , m_lookback(kLookbackSamples)
    , m_binCapacity(int32_t(uint64_t(capacity) * 10 / AQRecorder::kSampleRate))
    , m_capacity(int32_t(capacity))
    , m_chunkSize(int32_t(chunkSize))
    , m_smoothed(kMaxInputSamples + 6)
    , m_phoneInput(chunkSize)
{
    // At least one bin, so that a hand-over of a reply too short to measure still has a value to give.
    m_loudnessBins.assign(std::max(m_binCapacity, 1), -1);
    ClearBuffer();
    std::fill(std::begin(m_noisePeaks), std::end(m_noisePeaks), 0);
    SetSoundMode(kSoundModeCharacter);
}

SoundProcessing::~SoundProcessing() = default;

void SoundProcessing::SetTalkAnimation(TalkAnimationSink* animation)
{
    std::lock_guard guard(m_lock);
    m_talkAnimation = animation;
}

void SoundProcessing::SetSilenceListeningTime(bool longer)
{
    std::lock_guard guard(m_lock);
    m_silenceListeningTime = longer ? kLongerSilenceBuffers : kSilenceBuffers;
}

// ---- buffer processing -----------------------------------------------------------------------------

int32_t SoundProcessing::Add16BitData(const int16_t* samples, uint32_t count)
{
    std::lock_guard guard(m_lock);
    if (count <= kMaxInputSamples)
        return processBuffer(samples, count);
    // The work buffers hold one second; a larger buffer is taken a second at a time.
    int32_t received = 0;
    for (uint32_t offset = 0; offset < count; offset += kMaxInputSamples)
        received += processBuffer(samples + offset, std::min(kMaxInputSamples, count - offset));
    return received;
}

int32_t SoundProcessing::processBuffer(const int16_t* samples, uint32_t count)
{
    if (m_clearRequested)
        ClearBuffer();
    m_buffersSeen += 1;
    if (!m_speechStarted && m_buffersSeen == 1) {
        // The first buffer after a clear only measures the room.
        UpdateSilenceAvg(samples, count);
        return 0;
    }
    return judgeBuffer(samples, count);
}

int32_t SoundProcessing::judgeBuffer(const int16_t* samples, uint32_t count)
{
    if (!m_speechStarted) {
        if (!m_roomKnown)
            return listenForTheRoom(samples, count);
        if (!isSpeachStart(samples, count, int16_t(m_noiseLevel))) {
            keepAsPreSpeech(samples, count);
            UpdateSilenceAvg(samples, count);
            return 0;
        }
        startSpeech();
    } else if (!m_speechEnded) {
        countQuietBuffer(samples, count);
    }
    return feedSpeech(samples, count);
}

void SoundProcessing::keepAsPreSpeech(const int16_t* samples, uint32_t count)
{
    if (count > 0)
        std::memcpy(m_preSpeechBuffer.data(), samples, count * sizeof(int16_t));
    m_preSpeechCount = int32_t(count);
}

void SoundProcessing::startSpeech()
{
    m_speechStarted = true;
    // The buffer just before speech goes first, so the first syllable is not cut.
    if (m_preSpeechCount > 0) {
        ConvertInt16ToFloat(m_preSpeechBuffer.data(), m_conversionBuffer.data(), uint32_t(m_preSpeechCount));
        m_soundTouch->putSamples(m_conversionBuffer.data(), uint32_t(m_preSpeechCount));
    }
}

void SoundProcessing::countQuietBuffer(const int16_t* samples, uint32_t count)
{
    if (!isSilenceInBuffer(samples, count, int16_t(m_noiseLevel))) {
        m_silentBufferCount = 0;
        m_silentSamples = 0;
        return;
    }
    m_silentBufferCount += 1;
    m_silentSamples += int32_t(count);
    if (m_silentBufferCount >= m_silenceListeningTime)
        endUtterance();
    // The quiet tail of speech is the room's noise: remembered for the next utterance.
    if (m_silentBufferCount >= 2)
        AddNewSilenceFrameMax(calcAverageMaxLimit(samples, count));
}

int32_t SoundProcessing::feedSpeech(const int16_t* samples, uint32_t count)
{
    ConvertInt16ToFloat(samples, m_conversionBuffer.data(), count);
    if (count > 0)
        m_soundTouch->putSamples(m_conversionBuffer.data(), count);
    HandlePitchCorrection(m_conversionBuffer.data(), count);

    int32_t received = collectOutput();
    UpdateAnimationFrames();

    // A clear asked for while this buffer ran: the utterance is being dropped, never played.
    if (m_clearRequested)
        m_speechEnded = false;
    return received;
}

// Before the room has been heard (listening may first come back in the middle of a sentence), what is
// heard cannot be told from the room: the quietest buffer so far may itself be speech, and speech judged
// against it would seem to end at its first soft syllable. So every buffer is kept until the room is known
// (a buffer quiet against a silent room, five measured buffers alike, or the kept buffers filling up), and
// then judged against the room's level from the first kept buffer on: speech under way is answered whole,
// and a room that is loud all along is never taken for speech.
int32_t SoundProcessing::listenForTheRoom(const int16_t* samples, uint32_t count)
{
    if (m_lookbackSamples + count > m_lookback.size() || m_lookbackBuffers == m_lookbackCounts.size()) {
        // As much as can be kept, and still no quieter buffer: the room is as loud as the quietest heard.
        m_roomKnown = true;
        int32_t received = judgeKeptBuffers();
        return received + judgeBuffer(samples, count);
    }
    if (count > 0)
        std::memcpy(m_lookback.data() + m_lookbackSamples, samples, count * sizeof(int16_t));
    m_lookbackSamples += count;
    m_lookbackCounts[m_lookbackBuffers++] = count;
    // What sounds like speech against the quietest buffer so far is not the room.
    if (!isSpeachStart(samples, count, int16_t(m_noiseLevel)))
        UpdateSilenceAvg(samples, count);
    return m_roomKnown ? judgeKeptBuffers() : 0;
}

int32_t SoundProcessing::judgeKeptBuffers()
{
    uint32_t buffers = m_lookbackBuffers;
    m_lookbackBuffers = 0;
    m_lookbackSamples = 0;
    int32_t received = 0;
    const int16_t* kept = m_lookback.data();
    for (uint32_t i = 0; i < buffers; ++i) {
        uint32_t count = m_lookbackCounts[i];
        if (m_speechStarted) {
            if (!m_speechEnded)
                countQuietBuffer(kept, count);
            received += feedSpeech(kept, count);
        } else if (isSpeachStart(kept, count, int16_t(m_noiseLevel))) {
            startSpeech();
            received += feedSpeech(kept, count);
        } else {
            keepAsPreSpeech(kept, count);
        }
        kept += count;
    }
    return received;
}

void SoundProcessing::endUtterance()
{
    m_speechEnded = true;
    double cut = m_silenceListeningTime == kLongerSilenceBuffers ? kLongerQuietRunCut : kQuietRunCut;
    m_silentSamples = int32_t(double(m_silentSamples) * cut);
    double scale = std::clamp(m_soundTouch->effectiveRateTimesTempo(), 0.2, 2.0);
    // Captured samples become output samples at the shifter's rate.
    m_silentSamples = int32_t(double(m_silentSamples) / scale);
    m_trimSamples = m_silentSamples;
}

int32_t SoundProcessing::collectOutput()
{
    int32_t received = 0;
    for (;;) {
        if (m_writeIndex + m_chunkSize > m_capacity) {
            // The output is full: the utterance ends here, untrimmed.
            m_speechEnded = true;
            break;
        }
        float* chunk = m_outputBuffer.data() + m_writeIndex;
        int32_t got = int32_t(m_soundTouch->receiveSamples(chunk, uint32_t(m_chunkSize)));
        if (m_soundMode == kSoundModePhone && got > 0) {
            std::memcpy(m_phoneInput.data(), chunk, size_t(got) * sizeof(float));
            DoPhoneFilter(m_phoneInput.data(), chunk, got);
        }
        FindMaxForNormalization(chunk, uint32_t(got), m_peakMagnitude);
        m_writeIndex += got;
        received += got;
        if (got == 0)
            break;
    }
    return received;
}

void SoundProcessing::FlushProcessingBuffer()
{
    std::lock_guard guard(m_lock);
    m_soundTouch->flush();
    processBuffer(nullptr, 0);
}

void SoundProcessing::ClearBuffer()
{
    std::lock_guard guard(m_lock);
    m_peakMagnitude = 0;
    m_silentSamples = 0;
    m_trimSamples = 0;
    m_writeIndex = 0;
    m_speechStarted = false;
    m_speechEnded = false;
    m_silentBufferCount = 0;
    m_preSpeechCount = 0;
    m_binsUsed = 0;
    m_noiseLevel = 0;
    m_buffersSeen = 0;
    m_clearRequested = false;
    m_pitchSampleCount = 0;
    m_lookbackSamples = 0;
    m_lookbackBuffers = 0;
    std::fill(m_loudnessBins.begin(), m_loudnessBins.end(), -1);
    // Samples still inside the shifter belong to the dropped utterance; they must not open the next reply.
    m_soundTouch->clear();
}

// ---- noise level -----------------------------------------------------------------------------------

void SoundProcessing::UpdateSilenceAvg(const int16_t* samples, uint32_t count)
{
    AddNewSilenceFrameMax(calcAverageMaxLimit(samples, count));
    CalcNewSilenceAvg();
    // The room is known once a buffer is quiet even against a silent room, or once five buffers in a row
    // are alike (a steady noise).
    if (!m_roomKnown && (isSilenceInBuffer(samples, count, 0) || lastPeaksAlike()))
        m_roomKnown = true;
}

bool SoundProcessing::lastPeaksAlike() const
{
    if (m_noisePeaksMeasured < kNoisePeakCount)
        return false;
    auto [quietest, loudest] = std::minmax_element(std::begin(m_noisePeaks), std::end(m_noisePeaks));
    return double(*loudest) <= kAlikePeaks * double(*quietest);
}

void SoundProcessing::AddNewSilenceFrameMax(int32_t peak)
{
    std::copy(std::begin(m_noisePeaks) + 1, std::end(m_noisePeaks), std::begin(m_noisePeaks));
    m_noisePeaks[4] = peak;
    m_noisePeaksMeasured = std::min(m_noisePeaksMeasured + 1, kNoisePeakCount);
}

void SoundProcessing::CalcNewSilenceAvg()
{
    // The room is as quiet as the quietest of its last five buffers. Speech taken for the room (a first
    // buffer after a clear, or the first buffers heard at all, when listening comes back mid-sentence) can
    // only be louder than the room: with a mean, one such buffer lifts the level so far that the rest of
    // the sentence reads as quiet and the utterance ends inside it.
    // Only measured peaks count: the zeros of a new processor are no room.
    const int32_t* measured = std::cend(m_noisePeaks) - m_noisePeaksMeasured;
    m_noiseLevel = measured == std::cend(m_noisePeaks)
        ? 0
        : std::min(*std::min_element(measured, std::cend(m_noisePeaks)), kLevelLimit);
}

// ---- conversions -----------------------------------------------------------------------------------

void SoundProcessing::ConvertInt16ToFloat(const int16_t* samples, float* floats, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        floats[i] = float(samples[i]) * kInt16ToFloat;
}

void SoundProcessing::FindMaxForNormalization(const float* floats, uint32_t count, float& peak)
{
    float largest = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, std::fabs(floats[i]));
    if (largest > peak)
        peak = largest;
}

float SoundProcessing::GetAudioSampleAtOffset(int64_t position, int32_t offset, int32_t end) const
{
    int64_t index = position - offset;
    return index >= 0 && index < end ? m_outputBuffer[size_t(index)] : 0.0f;
}

// ---- reading the output ----------------------------------------------------------------------------

int32_t SoundProcessing::ReadFromBuffer(int16_t* destination, uint32_t start, int32_t count)
{
    std::lock_guard guard(m_lock);
    int32_t end = m_trimSamples == 0 ? m_writeIndex : std::max(m_writeIndex - m_trimSamples, 0);
    int64_t total = int64_t(end) + m_echoDelay;
    if (int64_t(start) >= total || count <= 0)
        return 0;
    int32_t written = int32_t(std::min<int64_t>(total - start, count));
    float gain = GetNormFactorToInt(m_peakMagnitude);
    for (int32_t i = 0; i < written; ++i) {
        int64_t position = int64_t(start) + i;
        float value = GetAudioSampleAtOffset(position, 0, end);
        if (m_echoDelay > 0)
            value = mixAudioSamples(value, 0.3f * GetAudioSampleAtOffset(position, m_echoDelay, end));
        float scaled = std::clamp(value * gain, -kPlaybackPeak, kPlaybackPeak);
        destination[i] = int16_t(scaled);
    }
    return written;
}

int32_t SoundProcessing::CopyBuffer(int16_t* destination, int32_t count)
{
    return ReadFromBuffer(destination, 0, count);
}

// ---- sound modes -----------------------------------------------------------------------------------

void SoundProcessing::SetSoundMode(int32_t mode)
{
    std::lock_guard guard(m_lock);
    if (mode == m_soundMode)
        return;
    m_soundMode = mode;
    if (mode == kSoundModePhone) {
        // The phone voice: unshifted, band-filtered, with a short echo.
        m_soundTouch->setPitchSemiTones(0);
        m_soundTouch->setTempoChange(0);
        m_soundTouch->setRateChange(0);
        m_echoDelay = 10;
    } else {
        m_soundTouch->setTempoChange(0);
        m_soundTouch->setPitchSemiTones(m_pitchSemiTones);
        m_soundTouch->setRateChange(kVoiceRateChange);
        m_echoDelay = 0;
    }
}

// ---- pitch estimation ------------------------------------------------------------------------------

void SoundProcessing::HandlePitchCorrection(const float* samples, uint32_t count)
{
    std::lock_guard guard(m_lock);
    if (m_pitchSampleCount >= kPitchSamplesNeeded)
        return;
    uint32_t take = std::min<uint32_t>(count, kMaxInputSamples - uint32_t(m_pitchSampleCount));
    if (take > 0)
        std::memcpy(m_pitchBuffer.data() + m_pitchSampleCount, samples, take * sizeof(float));
    m_pitchSampleCount += int32_t(take);
    if (m_pitchSampleCount < kPitchSamplesNeeded)
        return;

    int32_t n = m_pitchSampleCount;
    float* smoothed = m_smoothed.data();
    std::fill(smoothed, smoothed + n + 6, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        float x = m_pitchBuffer[size_t(i)];
        for (int j = 0; j < 5; ++j)
            smoothed[i + j] += x * kSmoothing[j];
    }

    int32_t window = (n - kPitchSkip) / 3;
    float estimate = kPitchNone;
    bool found = false;
    for (int w = 0; w < 3; ++w) {
        float pitch = autoCorrelation(smoothed + kPitchSkip + w * window, window, kPitchMaxLag,
            AQRecorder::kSampleRate);
        if (pitch > kLowestPitchHz && pitch < kHighestPitchHz) {
            found = true;
            estimate = std::min(estimate, pitch);
        }
    }
    if (!found)
        return;

    m_detectedPitch = int32_t(estimate);
    // A low voice is raised two semitones, a high one not at all, those between in proportion.
    float shift;
    if (estimate < kFullShiftPitchHz)
        shift = kVoicePitchShift;
    else if (estimate < kNoShiftPitchHz)
        shift = kVoicePitchShift + (1.0f - (kNoShiftPitchHz - estimate) / kShiftRampHz) * -kVoicePitchShift;
    else
        shift = 0.0f;
    if (shift == m_pitchSemiTones)
        return;

    // Start this utterance's output again with the new shift, from the first speech samples.
    m_soundTouch->clear();
    m_writeIndex = 0;
    m_peakMagnitude = 0;
    m_pitchSemiTones = shift;
    m_soundTouch->setPitchSemiTones(shift);
    m_soundTouch->putSamples(m_pitchBuffer.data(), uint32_t(n));
}

// ---- phone filter ----------------------------------------------------------------------------------

int32_t SoundProcessing::DoPhoneFilter(const float* input, float* output, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        int32_t taps = std::min(k, 19);
        float sum = 0.0f;
        for (int32_t j = 0; j <= taps; ++j)
            sum += input[k - j] * kPhoneFilter[j];
        output[k] = sum;
    }
    return count;
}

// ---- mouth levels ----------------------------------------------------------------------------------

void SoundProcessing::UpdateAnimationFrames()
{
    std::lock_guard guard(m_lock);
    if (m_binsUsed >= m_binCapacity) {
        platform::log("Warning: Audio Bins full\n");
    } else {
        int32_t complete = std::min(m_writeIndex / kSamplesPerBin, m_binCapacity);
        for (int32_t i = m_binsUsed; i < complete; ++i) {
            if (m_loudnessBins[size_t(i)] != -1)
                continue;
            int32_t histogram[kLevelSteps] = {};
            const float* bin = m_outputBuffer.data() + size_t(i) * kSamplesPerBin;
            for (int32_t s = 0; s < kSamplesPerBin; ++s) {
                float step = std::fabs(bin[s]) * float(kLevelSteps);
                int32_t index = step >= float(kLevelSteps - 1) ? kLevelSteps - 1 : int32_t(step);
                histogram[index] += 1;
            }
            // The loudness that about 2 % of the bin's samples reach.
            int32_t level = 0;
            for (int32_t l = kLevelSteps - 1; l >= 0; --l) {
                if (histogram[l] >= kLevelMinSamples) {
                    level = l;
                    break;
                }
            }
            m_loudnessBins[size_t(i)] = level * 1024;
            m_binsUsed = i + 1;
        }
    }
    if (m_speechEnded)
        SyncAnimationFrames();
}

void SoundProcessing::SyncAnimationFrames()
{
    std::lock_guard guard(m_lock);
    TalkAnimationSink* animation = m_talkAnimation;
    if (!animation)
        return;
    int32_t count = m_binsUsed
        - (m_silenceListeningTime == kLongerSilenceBuffers ? kLongerQuietRunBins : kQuietRunBins);
    animation->setAudioChunks(m_loudnessBins.data(), count, 0);
}

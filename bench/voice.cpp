// The voice processor on one spoken-like utterance, fed buffer by buffer as the capture queue feeds it,
// beside SoundTouch alone shifting exactly what the processor shifts (the speech, not the whole stream).
// Counter "xRealTime": seconds of sound per second of work.
#include "Classes/fft/PitchShifter.h"
#include "Classes/fft/SoundProcessing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 11025;
constexpr size_t kBuffer = 1103;

// 0.5 s of room noise, 2.5 s of a voiced sound (170 Hz with vibrato, five harmonics, syllable-like
// loudness), then 1 s of room noise: the quiet run ends the utterance inside the stream.
const std::vector<int16_t>& utterance()
{
    static const std::vector<int16_t> samples = [] {
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 60.0);
        std::vector<int16_t> s(size_t(kRate * 4));
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            double t = double(i) / kRate;
            double v = noise(random);
            if (t >= 0.5 && t < 3.0) {
                double f0 = 170.0 + 12.0 * std::sin(2 * M_PI * 3.0 * t);
                phase += 2 * M_PI * f0 / kRate;
                double envelope = 0.55 + 0.45 * std::sin(2 * M_PI * 4.0 * (t - 0.5) - M_PI / 2);
                double voiced = 0;
                for (int h = 1; h <= 5; ++h)
                    voiced += std::sin(h * phase) / h;
                v += 9000.0 * envelope * voiced;
            }
            s[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
        }
        return s;
    }();
    return samples;
}

double streamSeconds() { return double(utterance().size()) / kRate; }

void VoiceProcessor(benchmark::State& state)
{
    const std::vector<int16_t>& input = utterance();
    SoundProcessing processor(165375, 2048);
    processor.SetSoundMode(int32_t(state.range(0)));
    std::vector<int16_t> playback(11025);
    for (auto _ : state) {
        processor.ClearBuffer();
        bool flushed = false;
        for (size_t at = 0; at + kBuffer <= input.size(); at += kBuffer) {
            if (processor.IsSpeechEnded()) {
                if (!flushed)
                    processor.FlushProcessingBuffer();
                flushed = true;
                continue;
            }
            processor.Add16BitData(input.data() + at, uint32_t(kBuffer));
        }
        // The playback queue reads the reply a second at a time.
        uint32_t position = 0;
        while (int32_t n = processor.ReadFromBuffer(playback.data(), position, int32_t(playback.size())))
            position += uint32_t(n);
        benchmark::DoNotOptimize(playback.data());
        if (!flushed)
            state.SkipWithError("the utterance did not end");
    }
    state.counters["xRealTime"] = benchmark::Counter(streamSeconds(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(VoiceProcessor)->Arg(0)->Arg(1)->ArgName("mode")->Unit(benchmark::kMicrosecond);

// What the processor asks of its shifter, in order: the samples it shifts (the buffer before speech,
// the speech and its quiet tail, a re-shift after the pitch estimate) and the settings around them.
struct ShifterCall {
    enum Kind { Put, Clear, Flush, Pitch, Tempo, Rate } kind;
    std::vector<float> samples;
    float value = 0;
};

class LoggingShifter : public PitchShifter {
public:
    explicit LoggingShifter(std::vector<ShifterCall>& log)
        : m_inner(initSoundTouch())
        , m_log(log)
    {
    }
    void putSamples(const float* samples, unsigned count) override
    {
        m_log.push_back({ShifterCall::Put, std::vector<float>(samples, samples + count)});
        m_inner->putSamples(samples, count);
    }
    unsigned receiveSamples(float* output, unsigned maxSamples) override
    {
        return m_inner->receiveSamples(output, maxSamples);
    }
    void clear() override
    {
        m_log.push_back({ShifterCall::Clear, {}});
        m_inner->clear();
    }
    void flush() override
    {
        m_log.push_back({ShifterCall::Flush, {}});
        m_inner->flush();
    }
    void setPitchSemiTones(float semiTones) override
    {
        m_log.push_back({ShifterCall::Pitch, {}, semiTones});
        m_inner->setPitchSemiTones(semiTones);
    }
    void setTempoChange(float percent) override
    {
        m_log.push_back({ShifterCall::Tempo, {}, percent});
        m_inner->setTempoChange(percent);
    }
    void setRateChange(float percent) override
    {
        m_log.push_back({ShifterCall::Rate, {}, percent});
        m_inner->setRateChange(percent);
    }
    double effectiveRateTimesTempo() const override { return m_inner->effectiveRateTimesTempo(); }

private:
    std::unique_ptr<PitchShifter> m_inner;
    std::vector<ShifterCall>& m_log;
};

// The shifter's calls of one pass of the processor over the utterance in the mode, as in the benchmark's
// steady state: after a first pass (the room's level and the speaker's pitch are known), with the mode's
// settings first.
std::vector<ShifterCall> shifterCalls(int32_t mode)
{
    std::vector<ShifterCall> log;
    SoundProcessing processor(165375, 2048, std::make_unique<LoggingShifter>(log));
    const std::vector<int16_t>& input = utterance();
    for (int pass = 0; pass < 2; ++pass) {
        processor.SetSoundMode(1 - mode);
        log.clear();
        processor.SetSoundMode(mode);
        processor.ClearBuffer();
        for (size_t at = 0; at + kBuffer <= input.size() && !processor.IsSpeechEnded(); at += kBuffer)
            processor.Add16BitData(input.data() + at, uint32_t(kBuffer));
        processor.FlushProcessingBuffer();
    }
    return log;
}

// SoundTouch alone doing exactly the pipeline's shifting: the same samples in the same calls.
void SoundTouchAlone(benchmark::State& state)
{
    const std::vector<ShifterCall> calls = shifterCalls(int32_t(state.range(0)));
    std::unique_ptr<PitchShifter> shifter = initSoundTouch();
    std::vector<float> output(2048);
    for (auto _ : state) {
        for (const ShifterCall& call : calls) {
            switch (call.kind) {
            case ShifterCall::Put:
                shifter->putSamples(call.samples.data(), unsigned(call.samples.size()));
                break;
            case ShifterCall::Clear:
                shifter->clear();
                break;
            case ShifterCall::Flush:
                shifter->flush();
                break;
            case ShifterCall::Pitch:
                shifter->setPitchSemiTones(call.value);
                break;
            case ShifterCall::Tempo:
                shifter->setTempoChange(call.value);
                break;
            case ShifterCall::Rate:
                shifter->setRateChange(call.value);
                break;
            }
            if (call.kind == ShifterCall::Put || call.kind == ShifterCall::Flush)
                while (shifter->receiveSamples(output.data(), unsigned(output.size())) > 0) { }
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(streamSeconds(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SoundTouchAlone)->Arg(0)->Arg(1)->ArgName("mode")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

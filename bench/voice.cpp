// The voice processor on one spoken-like utterance, fed buffer by buffer as the capture queue feeds it,
// beside SoundTouch alone on the same samples. Counter "xRealTime": seconds of sound per second of work.
#include "Classes/fft/PitchShifter.h"
#include "Classes/fft/SoundProcessing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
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

void SoundTouchAlone(benchmark::State& state)
{
    const std::vector<int16_t>& input = utterance();
    std::unique_ptr<PitchShifter> shifter = initSoundTouch();
    std::vector<float> floats(kBuffer), output(2048);
    for (auto _ : state) {
        shifter->clear();
        for (size_t at = 0; at + kBuffer <= input.size(); at += kBuffer) {
            for (size_t i = 0; i < kBuffer; ++i)
                floats[i] = float(input[at + i]) * 3.0517578125e-05f;
            shifter->putSamples(floats.data(), uint32_t(kBuffer));
            while (shifter->receiveSamples(output.data(), uint32_t(output.size())) > 0) { }
        }
        shifter->flush();
        while (shifter->receiveSamples(output.data(), uint32_t(output.size())) > 0) { }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["xRealTime"] = benchmark::Counter(streamSeconds(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SoundTouchAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

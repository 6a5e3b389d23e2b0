// The recorder's two hot paths: taking a played buffer (a copy under the lock) and building the frame
// list at stop (a backwards search per layer and frame) for a full-length performance.
#include "Classes/Sharing/AnimRecording.h"
#include "Platform/Foundation/Clock.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_AddAudioOneSecondBuffer(benchmark::State& state)
{
    platform::Clock::useManual();
    AnimRecording recording;
    recording.startRecording();
    std::vector<int16_t> buffer(11025, 100);
    for (auto _ : state) {
        if (recording.addAudio(buffer.data(), 11025) == 0) {
            state.PauseTiming();
            recording.startRecording();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 11025 * 2);
    platform::Clock::useReal();
}
BENCHMARK(BM_AddAudioOneSecondBuffer);

// 45 s of frames at 10 a second on the base layer plus two overlay layers, then the 15 s of a reply.
void BM_StopBuildsFrameList(benchmark::State& state)
{
    platform::Clock::useManual();
    AnimRecording recording;
    for (auto _ : state) {
        state.PauseTiming();
        recording.reInitForNewRecording();
        recording.startRecording();
        for (int i = 0; i < 450; ++i) {
            recording.addImage("AnimationsTav/idle/frame" + std::to_string(i) + ".jpg");
            if (i % 5 == 0)
                recording.addImage("overlay" + std::to_string(i) + ".png", 1, {10, 20}, 1.0f);
            if (i % 50 == 0)
                recording.addImage(std::nullopt, 2, {0, 0}, 1.0f);
            platform::Clock::advance(0.1);
        }
        recording.markRecordingStop();
        for (int i = 0; i < 150; ++i) {
            recording.seekRecordingOneFrameForward();
            recording.addImage(std::string("AnimationsTav/talk/frame.jpg"));
        }
        state.ResumeTiming();
        recording.stopRecording();
        benchmark::DoNotOptimize(recording.imagePaths().size());
    }
    platform::Clock::useReal();
}
BENCHMARK(BM_StopBuildsFrameList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

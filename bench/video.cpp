// The MP4 encoding of a full 45 s recording, in process and by the ffmpeg command line with the same
// arguments, in one run. Ends with one JSON line: both best wall times, their ratio (in process / command
// line; the goal is at most 1) and the peak memory of a first in-process conversion.
#include "Classes/ConvertAudio/ConvertAudioUtils.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/ffmpeg/ffmpeg.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "tests/Support/LongPerformance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct Conversion {
    // The front end's argument vector, as the video writer builds it.
    std::vector<std::string> arguments;
    std::string home;
};

// Writes the recording's work folder (sound, links to the frames) once, keeping the writer's arguments.
const Conversion& conversion()
{
    static Conversion prepared = [] {
        Conversion c;
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-bench-video-XXXXXX").string();
        // Without a folder there is no home, and the recording's files are refused.
        c.home = ::mkdtemp(pattern.data()) ? pattern : "";
        platform::Paths::setHome(c.home);
        platform::Clock::useManual();
        ConvertAudioUtils::setEncoderAvailableOverride(true);
        AnimRecording recording;
        longperformance::record(recording, TAVRIN_RESOURCES);
        recording.setVideoEncoder(
            [&c](int argc, const char* const argv[], const EncodingProgressCallback&, const std::atomic<bool>*) {
                c.arguments.assign(argv, argv + argc);
                return 0;
            });
        recording.writeFilesForVideoEncoding({});
        platform::Clock::useReal();
        return c;
    }();
    return prepared;
}

double g_inProcessBest = std::numeric_limits<double>::infinity();
double g_commandLineBest = std::numeric_limits<double>::infinity();

int convertInProcess()
{
    const std::vector<std::string>& arguments = conversion().arguments;
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return main_ffmpeg(int(argv.size()), argv.data(), {});
}

void BM_VideoInProcess(benchmark::State& state)
{
    if (conversion().arguments.size() != 19) {
        state.SkipWithError("the recording's files could not be prepared");
        return;
    }
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (convertInProcess() != 0) {
            state.SkipWithError("the in-process conversion failed");
            return;
        }
        g_inProcessBest = std::min(g_inProcessBest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_VideoInProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same conversion by the command line: its "-b" is spelled "-b:v", its MP4 default video codec is
// not MPEG-4 Part 2, and it would use several threads where the in-process front end uses one.
void BM_VideoCommandLine(benchmark::State& state)
{
    std::vector<std::string> arguments = conversion().arguments;
    if (arguments.size() != 19) {
        state.SkipWithError("the recording's files could not be prepared");
        return;
    }
    arguments[13] = "-b:v";
    arguments.insert(arguments.end() - 2, {"-vcodec", "mpeg4", "-threads", "1"});
    arguments.insert(arguments.begin() + 1, {"-nostdin", "-loglevel", "error"});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        int status = -1;
        if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the ffmpeg command line failed");
            return;
        }
        g_commandLineBest = std::min(g_commandLineBest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_VideoCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Peak memory of a first conversion: the high-water mark is reset to the size before it.
    long peakKiB = -1;
    long baseKiB = -1;
    if (conversion().arguments.size() == 19) {
        baseKiB = statusKiB("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        if (convertInProcess() == 0)
            peakKiB = statusKiB("VmHWM:");
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto number = [](double value) { return std::isfinite(value) ? std::to_string(value) : std::string("null"); };
    std::printf("{\"inProcessSeconds\": %s, \"commandLineSeconds\": %s, \"ratio\": %s, \"inProcessPeakKiB\": %ld, "
                "\"inProcessPeakIncreaseKiB\": %ld}\n",
        number(g_inProcessBest).c_str(), number(g_commandLineBest).c_str(),
        number(g_inProcessBest / g_commandLineBest).c_str(), peakKiB, peakKiB >= 0 ? peakKiB - baseKiB : -1);
    platform::Files::remove(conversion().home);
    return 0;
}

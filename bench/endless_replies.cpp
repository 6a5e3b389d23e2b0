// The app against a content server whose replies never end: its peak memory (peak_rss_MiB, the app's own
// maximum resident set) stays bounded, and its screen keeps drawing. Each case runs the app binary offscreen in
// real time for 4 s with a screenshot every second: `screenshots` counts those it took (4 when the loop never
// stalled), real_time is how long the run took (about 4 s; a loop frozen by a reply adds the freeze), and
// stopped_replies how many replies the app stopped at their limit.
//   EverythingEndless  the grid's configuration and the news stream without end
//   AdAndIconsEndless  the configuration names a house ad and twelve grid icons, each of which streams without end
//   AdPictureEndless   the house ad's description is sound, its picture streams without end
#include "tests/Support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum class Case { EverythingEndless, AdAndIconsEndless, AdPictureEndless };

// Answers every request with a body that never ends, except what the case serves soundly.
class EndlessServer {
public:
    explicit EndlessServer(Case which)
        : m_case(which)
    {
        auto endless = [](httplib::Response& res, const char* type) {
            res.set_chunked_content_provider(type, [](size_t, httplib::DataSink& sink) {
                static const std::string chunk(256 * 1024, ' ');
                return sink.write(chunk.data(), chunk.size());
            });
        };
        m_server.http.Post(".*", [this, endless](const httplib::Request&, httplib::Response& res) {
            if (m_case == Case::EverythingEndless)
                return endless(res, "application/json");
            std::string icons;
            for (int i = 0; i < 12; ++i)
                icons += (i ? "," : "") + std::string(R"({"friendId": "qzapp)") + std::to_string(i)
                    + R"(", "position": )" + std::to_string(i) + R"(, "title": "App", "iconUrl": ")" + base()
                    + "/icons/" + std::to_string(i) + R"(.png"})";
            res.set_content(R"({"friendsList": [)" + icons + R"(], "adProviderPriority": ["iad", "Vellmark:)" + base()
                    + R"(/House/Ad"]})",
                "application/json");
        });
        m_server.http.Get(".*", [this, endless](const httplib::Request& req, httplib::Response& res) {
            if (m_case == Case::AdPictureEndless && req.path == "/House/Ad") {
                res.set_content(R"({"ad": [{"imageURL": ")" + base()
                        + R"(/banner.png", "actionURL": "http://ads.example/go"}]})",
                    "application/json");
                return;
            }
            endless(res, req.path.find(".png") != std::string::npos ? "image/png" : "application/json");
        });
        m_server.http.set_keep_alive_max_count(1);
        m_server.start();
    }
    std::string base() const { return m_server.url(""); }

private:
    Case m_case;
    LoopbackServer m_server;
};

struct Run {
    long peakKiB = 0;
    int screenshots = 0;
    int stopped = 0; // replies stopped at their limit, as the app's log tells
    bool exited = false;
};

// The app in a fresh home pointed at the server, for 4 s of real time, offscreen, without sound devices.
Run runApp(const std::string& server)
{
    fs::path dir = fs::temp_directory_path() / ("bench-endless-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    std::ofstream(dir / "home" / "settings.json") << R"({"contentServerHost": ")" << server << R"("})";
    {
        std::ofstream script(dir / "script.txt");
        for (int s = 1; s <= 4; ++s)
            script << "at " << s - 0.5 << " screenshot " << (dir / ("shot" + std::to_string(s) + ".png")).string()
                   << "\n";
    }
    std::vector<std::string> args{TAVRIN_BINARY, "--offscreen", "--home", (dir / "home").string(), "--audio-in", "none",
        "--audio-out", "none", "--script", (dir / "script.txt").string(), "--quit-after", "4"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) == pid) {
            run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.peakKiB = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int s = 1; s <= 4; ++s)
        run.screenshots += fs::exists(dir / ("shot" + std::to_string(s) + ".png"));
    std::ifstream log(dir / "home" / "Library" / "Logs" / "tavrin.log");
    for (std::string line; std::getline(log, line);)
        run.stopped += line.find("passed its limit") != std::string::npos;
    fs::remove_all(dir);
    return run;
}

void BM_AppAgainstEndlessReplies(benchmark::State& state, Case which)
{
    EndlessServer server(which);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Run run = runApp(server.base());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!run.exited) {
            state.SkipWithError("the app did not end normally");
            return;
        }
        state.counters["peak_rss_MiB"] = double(run.peakKiB) / 1024.0;
        state.counters["screenshots"] = run.screenshots;
        state.counters["stopped_replies"] = run.stopped;
    }
}
BENCHMARK_CAPTURE(BM_AppAgainstEndlessReplies, EverythingEndless, Case::EverythingEndless)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_AppAgainstEndlessReplies, AdAndIconsEndless, Case::AdAndIconsEndless)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_AppAgainstEndlessReplies, AdPictureEndless, Case::AdPictureEndless)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();

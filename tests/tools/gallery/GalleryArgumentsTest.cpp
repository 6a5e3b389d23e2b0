// The gallery's command line, checked by the gallery program itself: a refused command ends it with status 2 and
// the reason before it runs any scene. A scene's first sign is its line on standard output; the test stops the
// gallery there (with everything it started), so that a command it failed to refuse costs no more than its start.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct GalleryRun {
    int status = -1; // the exit status, or -1 when it ended otherwise
    std::string ran; // what it printed on standard output before it was stopped
    std::string said; // its standard error
};

class GalleryArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("gallery-arguments-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the gallery with `arguments` in a process group of its own, its temporary folder below the test's.
    GalleryRun run(const std::vector<std::string>& arguments)
    {
        const fs::path errors = dir / "stderr";
        int out[2];
        if (::pipe(out) != 0)
            return {};
        std::vector<std::string> words = {GALLERY_BINARY};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // The environment is made before the fork: the child only calls what is safe between a fork and an exec.
        std::vector<std::string> variables = {"TMPDIR=" + (dir / "tmp").string()};
        for (char** variable = environ; *variable; ++variable)
            if (std::string(*variable).rfind("TMPDIR=", 0) != 0)
                variables.push_back(*variable);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::dup2(out[1], 1);
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, 2);
            ::close(out[0]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        GalleryRun result;
        if (pid < 0) {
            ::close(out[0]);
            return result;
        }
        ::setpgid(pid, pid);
        char buffer[512];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) < 0 && errno == EINTR) { }
        if (n > 0) {
            // It has begun a scene: stop it and what it started.
            result.ran.assign(buffer, size_t(n));
            ::kill(-pid, SIGKILL);
        }
        ::close(out[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errors);
        result.said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return result;
    }

    fs::path dir;
};

TEST_F(GalleryArgumentsTest, ARefusedCommandEndsWithItsReasonBeforeAnySceneRuns)
{
    const std::string out = (dir / "pictures").string();
    const struct {
        std::vector<std::string> arguments;
        std::string reason;
    } cases[] = {
        {{}, "no output folder"},
        {{out, "--colour", "red"}, "unknown argument '--colour'"},
        {{out, "--device"}, "'--device' needs a value"},
        {{out, "--only"}, "'--only' needs a value"},
        {{out, "--device", "--only", "lab"}, "'--device' needs a value"},
        {{out, "--device", "watch"}, "unknown device 'watch'"},
        {{out, "--only", "no-such-scene"}, "no scene's name holds 'no-such-scene'"},
        {{out, "--only", "lab", "--only", "store"}, "'--only' given twice"},
    };
    for (const auto& c : cases) {
        std::string command;
        for (const std::string& word : c.arguments)
            command += " " + word;
        SCOPED_TRACE("gallery" + command);
        const GalleryRun run = this->run(c.arguments);
        EXPECT_EQ(run.ran, "") << "it ran a scene";
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.said.find("gallery: " + c.reason), std::string::npos) << run.said;
        EXPECT_NE(run.said.find("usage: gallery OUT"), std::string::npos) << run.said;
        EXPECT_FALSE(fs::exists(out)) << "it made its output folder";
    }
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "it left files in its temporary folder";
}

} // namespace

#include "Platform/Foundation/Subprocess.h"

#include "Platform/Foundation/ProcessSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// A descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Where a program's output goes: a file in memory with no name in any folder, which lasts while a descriptor is
// open on it and leaves nothing behind however the app ends. Unlike a pipe it never breaks: a program that goes on
// after the app has ended (a mail client xdg-email became) writes on as into any file, and is never ended by a
// broken pipe. Closes on exec: only the program it is handed to gets it.
bool openOutputFile(Descriptor& file)
{
    file.fd = ::memfd_create("output", MFD_CLOEXEC);
    return file.fd >= 0;
}

// The start of what was written to the file, at most Subprocess::kMaxOutput bytes.
std::string readOutput(const Descriptor& file)
{
    std::string text(Subprocess::kMaxOutput, '\0');
    size_t length = 0;
    while (length < text.size()) {
        ssize_t n = ::pread(file.fd, text.data() + length, text.size() - length, static_cast<off_t>(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += static_cast<size_t>(n);
    }
    text.resize(length);
    return text;
}

int exitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// A started program and the files of its output.
struct Child {
    pid_t pid = -1;
    Descriptor out, err;
};

// Starts the program; none when it cannot be started.
std::unique_ptr<Child> spawnChild(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return nullptr;
    auto child = std::make_unique<Child>();
    if (!openOutputFile(child->out) || !openOutputFile(child->err))
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, child->out.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, child->err.fd, 2);
    // The program gets none of the app's own files, sockets or devices, whether or not they close on exec.
    if (posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return nullptr;
    }
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SpawnAttributes attributes;
    pid_t pid = 0;
    int spawned = attributes.get() ? posix_spawnp(&pid, args[0], &actions, attributes.get(), args.data(), environ) : -1;
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return nullptr;
    child->pid = pid;
    return child;
}

// Waits until the started program ends or the time is up, then reads what it wrote.
SubprocessResult awaitChild(Child& child, double timeoutSeconds, Subprocess::OnTimeout onTimeout)
{
    SubprocessResult result;
    result.started = true;
    const pid_t pid = child.pid;
    // A pidfd tells of the end without waiting longer than needed, and reaches this very program when it is to be
    // ended; without one, the loop looks every 10 ms.
    Descriptor pidfd;
    pidfd.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    for (;;) {
        int status = 0;
        pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            result.exited = true;
            result.exitStatus = exitStatusOf(status);
            break;
        }
        if (waited < 0 && errno != EINTR) {
            // Reaped by another (the kernel does when SIGCHLD is ignored): it has ended, how is lost, and its
            // process id may already be another process's: it is never signalled.
            result.exited = true;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        int wait = static_cast<int>(left.count());
        if (pidfd.fd >= 0) {
            pollfd end = {pidfd.fd, POLLIN, 0};
            ::poll(&end, 1, wait);
        } else {
            ::poll(nullptr, 0, std::min(wait, 10));
        }
    }
    if (!result.exited && onTimeout == Subprocess::OnTimeout::Kill) {
        // The pidfd reaches this program only, even if it ended and was reaped meanwhile; the process id is still
        // its own until it has been waited for.
        if (pidfd.fd >= 0)
            ::syscall(SYS_pidfd_send_signal, pidfd.fd, SIGKILL, nullptr, 0);
        else
            ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    result.output = readOutput(child.out);
    result.errorOutput = readOutput(child.err);
    if (!result.exited && onTimeout == Subprocess::OnTimeout::LeaveRunning) {
        std::thread([pid] {
            int s = 0;
            ::waitpid(pid, &s, 0);
        }).detach();
    }
    return result;
}

} // namespace

SubprocessResult Subprocess::run(const std::vector<std::string>& argv, double timeoutSeconds, OnTimeout onTimeout)
{
    std::unique_ptr<Child> child = spawnChild(argv);
    if (!child)
        return {};
    return awaitChild(*child, timeoutSeconds, onTimeout);
}

bool Subprocess::start(const std::vector<std::string>& argv, double timeoutSeconds,
    std::function<void(const SubprocessResult&)> done)
{
    std::shared_ptr<Child> child = spawnChild(argv);
    if (!child)
        return false;
    std::thread([child, timeoutSeconds, done = std::move(done)] {
        SubprocessResult result = awaitChild(*child, timeoutSeconds, OnTimeout::Kill);
        if (done)
            done(result);
    }).detach();
    return true;
}

std::string Subprocess::findExecutable(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // An empty entry means the current folder.
        std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        std::string candidate = dir + "/" + name;
        struct stat st { };
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace platform

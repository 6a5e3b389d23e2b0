#include "Platform/Foundation/Subprocess.h"

#include "Platform/Foundation/ProcessSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Both ends close on exec, so no other program started meanwhile keeps this one's output open.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void closeRead() { closeFd(read); }
    void closeWrite() { closeFd(write); }
    static void closeFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

enum class ReadResult { Data, Empty, End };

// Reads what is there (Empty: nothing now on a non-blocking pipe; End: end of file or an error).
ReadResult readSome(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            size_t room = Subprocess::kMaxOutput > into.size() ? Subprocess::kMaxOutput - into.size() : 0;
            into.append(buffer, std::min(room, static_cast<size_t>(n)));
            return ReadResult::Data;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return ReadResult::Empty;
        return ReadResult::End;
    }
}

// After the program ended: what its pipe already holds, without waiting for children that keep it open. A pipe
// still held is handed to a thread that reads it to its end, so a child that goes on (a mail client started by
// xdg-email) is never killed by writing into a closed pipe.
void drain(Pipe& pipe, std::string& into)
{
    if (pipe.read < 0)
        return;
    ::fcntl(pipe.read, F_SETFL, ::fcntl(pipe.read, F_GETFL) | O_NONBLOCK);
    ReadResult r;
    while ((r = readSome(pipe.read, into)) == ReadResult::Data) { }
    if (r == ReadResult::End)
        return;
    int fd = pipe.read;
    pipe.read = -1;
    std::thread([fd] {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::string discarded;
        while (readSome(fd, discarded) != ReadResult::End)
            discarded.clear();
        ::close(fd);
    }).detach();
}

int exitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// A started program and the read ends of its output.
struct Child {
    pid_t pid = -1;
    Pipe out, err;
};

// Starts the program; none when it cannot be started.
std::unique_ptr<Child> spawnChild(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return nullptr;
    auto child = std::make_unique<Child>();
    Pipe& out = child->out;
    Pipe& err = child->err;
    if (!out.open() || !err.open())
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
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
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0)
        return nullptr;
    child->pid = pid;
    return child;
}

// Collects the started program's output until it ends or the time is up.
SubprocessResult awaitChild(Child& child, double timeoutSeconds, Subprocess::OnTimeout onTimeout)
{
    SubprocessResult result;
    result.started = true;
    pid_t pid = child.pid;
    Pipe& out = child.out;
    Pipe& err = child.err;
    // A pidfd tells of the end in the same poll as the pipes; without one, the loop looks every 10 ms.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
    int status = 0;
    for (;;) {
        pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            result.exited = true;
            result.exitStatus = exitStatusOf(status);
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1;
        if (out.read >= 0) {
            outIndex = static_cast<int>(count);
            fds[count++] = {out.read, POLLIN, 0};
        }
        if (err.read >= 0) {
            errIndex = static_cast<int>(count);
            fds[count++] = {err.read, POLLIN, 0};
        }
        if (pidfd >= 0)
            fds[count++] = {pidfd, POLLIN, 0};
        int wait = static_cast<int>(left.count());
        if (pidfd < 0)
            wait = std::min(wait, 10);
        if (::poll(fds, count, wait) < 0 && errno != EINTR)
            break;
        if (outIndex >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR))
            && readSome(out.read, result.output) == ReadResult::End)
            out.closeRead();
        if (errIndex >= 0 && (fds[errIndex].revents & (POLLIN | POLLHUP | POLLERR))
            && readSome(err.read, result.errorOutput) == ReadResult::End)
            err.closeRead();
    }
    if (pidfd >= 0)
        ::close(pidfd);
    if (!result.exited && onTimeout == Subprocess::OnTimeout::Kill) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    drain(out, result.output);
    drain(err, result.errorOutput);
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

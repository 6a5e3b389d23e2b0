#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// What a helper program did.
struct SubprocessResult {
    bool started = false; // the program was found and started
    bool exited = false; // it ended within the time allowed
    // Its exit status; -1 when a signal ended it, when it has not ended, or when another reaped it (the kernel
    // does when SIGCHLD is ignored) and its status is lost.
    int exitStatus = -1;
    std::string output; // the start of its standard output, at most Subprocess::kMaxOutput bytes
    std::string errorOutput; // the same of its standard error
};

// Runs the desktop's helper programs (xdg-email, xdg-user-dir, ...). The program is found on PATH and
// started with an argument vector, never through a shell, so no argument can become a command. Its
// standard input is /dev/null, its standard output and error are files in memory that the app reads once it has
// ended (no pipe, which would break when the app ends before a program the helper left running), it has no other
// descriptor of the app's, and it starts in a session of its own with every signal at its default and none blocked.
// Blocks the calling thread: call it from a worker thread where the wait matters.
class Subprocess {
public:
    static constexpr size_t kMaxOutput = 64 * 1024;

    enum class OnTimeout {
        Kill, // a helper that hangs is ended
        LeaveRunning, // a helper that goes on (a mail client it became) is left alone and reaped later
    };

    // argv[0] is the program. Waits up to `timeoutSeconds` for it to end; output that its own children keep
    // writing after it ended is not waited for.
    static SubprocessResult run(const std::vector<std::string>& argv, double timeoutSeconds,
        OnTimeout onTimeout = OnTimeout::Kill);

    // Starts the program on the calling thread and waits for it on a thread of its own, which hands `done` what
    // the program did (as run, a program that hangs being ended). False when the program could not be
    // started, and then `done` is never called.
    static bool start(const std::vector<std::string>& argv, double timeoutSeconds,
        std::function<void(const SubprocessResult&)> done);

    // The full path of an executable file of that name on PATH, or empty.
    static std::string findExecutable(const std::string& name);
};

} // namespace platform

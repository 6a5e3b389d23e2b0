#include "Platform/Foundation/Terminal.h"

#include "Platform/Foundation/Printable.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<int> g_terminal{STDERR_FILENO};
} // namespace

void Terminal::takeStandardError()
{
    int copy = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return; // no standard error to keep: nobody would read these lines
    g_terminal = copy;
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

void Terminal::say(std::string_view message)
{
    if (!message.empty() && message.back() == '\n')
        message.remove_suffix(1);
    std::string line = "tavrin: " + printable(message) + '\n';
    // One write, so that lines from two threads never interleave; a closed terminal is not an error of the app's.
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(g_terminal, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= size_t(n);
    }
}

} // namespace platform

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
    // Started without standard error, nobody reads these lines: they go nowhere. Standard error is then opened on
    // /dev/null all the same, so that no file the app opens later takes its place.
    g_terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0 && null != STDERR_FILENO) {
        ::dup2(null, STDERR_FILENO);
        // Below it, a standard stream was closed too: /dev/null stays there as well.
        if (null > STDERR_FILENO)
            ::close(null);
    }
}

void Terminal::say(std::string_view message)
{
    if (!message.empty() && message.back() == '\n')
        message.remove_suffix(1);
    int terminal = g_terminal;
    if (terminal < 0)
        return;
    std::string line = "tavrin: " + printable(message) + '\n';
    // Written at once, so that lines from two threads do not interleave; a closed terminal is no error of the app's.
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(terminal, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= size_t(n);
    }
}

} // namespace platform

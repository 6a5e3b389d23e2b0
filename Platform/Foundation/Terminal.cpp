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
    // Without a copy (no descriptor free) these lines go nowhere.
    g_terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

namespace {
std::string terminalLine(std::string_view message)
{
    if (!message.empty() && message.back() == '\n')
        message.remove_suffix(1);
    return "tavrin: " + printable(message) + '\n';
}

// Written at once, so that lines from two threads do not interleave.
bool writeWhole(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}
} // namespace

void Terminal::say(std::string_view message)
{
    // A closed terminal is no error of the app's.
    if (int terminal = g_terminal; terminal >= 0)
        writeWhole(terminal, terminalLine(message));
}

bool Terminal::answer(std::string_view message) { return print(terminalLine(message)); }

bool Terminal::print(std::string_view text) { return writeWhole(STDOUT_FILENO, text); }

} // namespace platform

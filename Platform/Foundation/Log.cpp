#include "Platform/Foundation/Log.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Printable.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {
std::mutex g_logMutex;
FILE* g_logFile = nullptr;
// The log file could not be used: lines go to standard error only, and it is not tried again.
bool g_logRefused = false;

bool openLocked()
{
    if (g_logFile || g_logRefused)
        return g_logFile != nullptr;
    std::string folder = Paths::logs();
    // No home (yet), as in a tool or a fuzz target: standard error only.
    if (folder.empty())
        return false;
    std::string path = folder + "/tavrin.log";
    std::string refusal;
    int fd = Files::openStreamDescriptor(path, Files::StreamMode::Append, refusal);
    if (fd >= 0) {
        g_logFile = fdopen(fd, "a");
        if (!g_logFile) {
            refusal = "it cannot be opened";
            ::close(fd);
        }
    }
    if (!g_logFile) {
        g_logRefused = true;
        std::fprintf(stderr, "tavrin: the log %s cannot be used (%s); nothing is logged there\n", path.c_str(),
            refusal.c_str());
    }
    return g_logFile != nullptr;
}
} // namespace

void log(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // One line, whatever the message quotes: a control character in it could start a line of its own.
    std::string_view message(buffer);
    if (!message.empty() && message.back() == '\n')
        message.remove_suffix(1);
    std::string line = printable(message) + '\n';

    std::lock_guard lock(g_logMutex);
    fputs(line.c_str(), stderr);
    if (openLocked()) {
        fputs(line.c_str(), g_logFile);
        fflush(g_logFile);
    }
}

bool openLog()
{
    std::lock_guard lock(g_logMutex);
    return openLocked();
}

void resetLog()
{
    std::lock_guard lock(g_logMutex);
    if (g_logFile)
        fclose(g_logFile);
    g_logFile = nullptr;
    g_logRefused = false;
}

} // namespace platform

#include "Platform/Foundation/Log.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Printable.h"
#include "Platform/Foundation/Terminal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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
// A line could not be written to the log file (a full disk): said once, however many follow.
bool g_writeFailureSaid = false;
// This thread's lines that did not reach the log file.
thread_local uint64_t t_linesNotLogged = 0;

bool openLocked()
{
    if (g_logFile || g_logRefused)
        return g_logFile != nullptr;
    std::string path = logFile();
    // No home (yet), as in a tool or a fuzz target: standard error only.
    if (path.empty())
        return false;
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
        Terminal::say("the log " + path + " cannot be used (" + refusal + "); nothing is logged there");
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
    bool written = false;
    if (openLocked()) {
        errno = 0;
        written = fputs(line.c_str(), g_logFile) >= 0;
        written = fflush(g_logFile) == 0 && written;
        if (!written && !g_writeFailureSaid) {
            g_writeFailureSaid = true;
            Terminal::say("the log " + logFile() + " cannot be written (" + std::strerror(errno ? errno : EIO)
                + "); lines are lost");
        }
        clearerr(g_logFile);
    }
    if (!written)
        ++t_linesNotLogged;
}

uint64_t linesNotLogged() { return t_linesNotLogged; }

std::string reasonForTerminal(const std::string& reason, uint64_t notLoggedBefore)
{
    if (t_linesNotLogged == notLoggedBefore)
        return "the log says why";
    return reason.empty() ? "no reason was given" : reason;
}

bool openLog()
{
    std::lock_guard lock(g_logMutex);
    return openLocked();
}

std::string logFile() { return Paths::join(Paths::logs(), "tavrin.log"); }

std::string earlierLogFile() { return Paths::join(Paths::logs(), "tavrin.log.1"); }

bool setLogAsideWhenLarger(uint64_t size)
{
    std::string error;
    if (Files::setAsideWhenLarger(logFile(), earlierLogFile(), size, error))
        return true;
    if (!error.empty())
        Terminal::say("the log " + logFile() + " cannot be set aside (" + error + ")");
    return false;
}

void resetLog()
{
    std::lock_guard lock(g_logMutex);
    if (g_logFile)
        fclose(g_logFile);
    g_logFile = nullptr;
    g_logRefused = false;
    g_writeFailureSaid = false;
}

} // namespace platform

#include "Platform/Foundation/Log.h"

#include "Platform/Foundation/Paths.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace platform {

namespace {
std::mutex g_logMutex;
FILE* g_logFile = nullptr;
} // namespace

void log(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string line(buffer);
    if (line.empty() || line.back() != '\n')
        line += '\n';

    std::lock_guard lock(g_logMutex);
    fputs(line.c_str(), stderr);
    if (!g_logFile)
        g_logFile = fopen((Paths::logs() + "/tavrin.log").c_str(), "a");
    if (g_logFile) {
        fputs(line.c_str(), g_logFile);
        fflush(g_logFile);
    }
}

void resetLog()
{
    std::lock_guard lock(g_logMutex);
    if (g_logFile)
        fclose(g_logFile);
    g_logFile = nullptr;
}

} // namespace platform

#pragma once

#include <cstdint>
#include <string>

namespace platform {

// printf-style logging to the platform's system log, <home>/Library/Logs/tavrin.log, and to standard error, which
// the app itself points at /dev/null from its first lines (its terminal hears only Terminal's lines): there the log
// shows only in a program that keeps its standard error, such as a tool or a test, and while no home is set it is
// all there is. Safe from any thread. A line the file cannot take (a full disk) is lost; the terminal hears of it once.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How many lines this thread has logged that did not reach the log file (there is none, it cannot be used, or it
// could not take them). Whoever tells the terminal that the log says why something failed counts them before and
// after: when the count grew, the log does not say it, and the terminal is told the reason itself.
uint64_t linesNotLogged();
// The reason of a failure as the terminal is told it: "the log says why" when every line this thread logged since
// linesNotLogged() answered `notLoggedBefore` reached the log, else `reason` itself.
std::string reasonForTerminal(const std::string& reason, uint64_t notLoggedBefore);

// Opens the log file now, before anything is logged there. When the file cannot be used (it is no regular file, a
// symbolic link, or cannot be written) the terminal hears of it once, and the log goes to standard error only: false.
bool openLog();

// The log file, and the one earlier log it is set aside as; empty while no home is set.
std::string logFile();
std::string earlierLogFile();

// Keeps the log from growing without end: when the log file is larger than `size` bytes it becomes the earlier
// log, replacing the one before. Only at a start that holds the home, before anything is logged; never the file
// a running process writes. True when it was set aside.
bool setLogAsideWhenLarger(uint64_t size);

// Closes the log file (it reopens on the next line); used when the home changes.
void resetLog();

} // namespace platform

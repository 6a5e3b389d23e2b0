#pragma once

#include <cstdint>
#include <string>

namespace platform {

// printf-style logging to standard error and to the platform's system log, <home>/Library/Logs/tavrin.log,
// which survives the app discarding its standard error (standard error only while no home is set). Safe from
// any thread. A line the file cannot take (a full disk) is lost; the terminal hears of it once.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the log file now, while standard error is still seen. When the file cannot be used (it is no regular
// file, a symbolic link, or cannot be written) the log goes to standard error only, which says so once: false.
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

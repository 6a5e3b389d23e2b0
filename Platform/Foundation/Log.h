#pragma once

namespace platform {

// printf-style logging to standard error and to the platform's system log, <home>/Library/Logs/tavrin.log,
// which survives the app discarding its standard error (standard error only while no home is set). Safe from
// any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the log file now, while standard error is still seen. When the file cannot be used (it is no regular
// file, a symbolic link, or cannot be written) the log goes to standard error only, which says so once: false.
bool openLog();

// Closes the log file (it reopens on the next line); used when the home changes.
void resetLog();

} // namespace platform

#pragma once

// Runs the app binary from a test. The app discards its standard error at launch, which would swallow a sanitized
// build's report: the sanitizers write to log files beside the run instead, and a report there fails the test,
// shown whole. Harmless in a plain build, where nothing reads those options.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace apptest {

// Runs `command`, a shell command line starting with the app binary, with sanitizer reports going to
// `<logBase>.<pid>`. Returns the app's exit code, or -1 when it did not exit normally.
inline int runApp(const std::string& command, const std::filesystem::path& logBase)
{
    std::string environment;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* inherited = std::getenv(name);
        environment += std::string(name) + "='" + (inherited ? std::string(inherited) + ":" : "")
            + "log_path=" + logBase.string() + "' ";
    }
    int status = std::system((environment + command).c_str());

    std::error_code ec;
    std::string prefix = logBase.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(logBase.parent_path(), ec)) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0)
            continue;
        std::ifstream in(entry.path());
        std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ADD_FAILURE() << "the app's sanitizer report (" << entry.path().string() << "):\n" << report;
        std::filesystem::remove(entry.path(), ec);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace apptest

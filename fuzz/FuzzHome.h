#pragma once

// A home of the fuzz target's own, for readers that save beside what they read: a fresh folder below the
// temporary folder (TMPDIR), set once and removed when the target exits, as libFuzzer has no teardown.

#include "Platform/Foundation/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>

inline void useFuzzHome(const std::string& name)
{
    // Made before the exit handler is registered, so it is still there when the handler runs.
    static std::string home;
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    home = pattern;
    platform::Paths::setHome(home);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    });
}

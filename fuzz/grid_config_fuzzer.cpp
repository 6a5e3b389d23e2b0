// The content server's configuration reply (settings and grid entries), on any bytes. Build: clang++
// -std=c++20 -fsanitize=fuzzer,address -I.. grid_config_fuzzer.cpp, linked with the classes and platform
// libraries.
#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Paths.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The holder reads its saved counters from a home: one of its own, made once.
    static std::shared_ptr<AppsGridNews> grid = [] {
        std::filesystem::path home = std::filesystem::temp_directory_path() / ("grid-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home);
        platform::Paths::setHome(home.string());
        return std::make_shared<AppsGridNews>();
    }();
    grid->updateAppsGridWithJSONStr(std::string(reinterpret_cast<const char*>(data), size));
    if (const auto* items = grid->getGridItems())
        for (const auto& item : *items)
            (void)item;
    return 0;
}

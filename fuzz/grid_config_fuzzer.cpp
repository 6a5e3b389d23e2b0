// The content server's configuration reply (settings and grid entries), on any bytes. Run on seeds/grid_config.
#include "Classes/Promo/AppsGridNews.h"
#include "FuzzHome.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The holder reads its saved counters from a home: one of its own, made once.
    static std::shared_ptr<AppsGridNews> grid = [] {
        useFuzzHome("grid-fuzz");
        return std::make_shared<AppsGridNews>();
    }();
    grid->updateAppsGridWithJSONStr(std::string(reinterpret_cast<const char*>(data), size));
    if (const auto* items = grid->getGridItems())
        for (const auto& item : *items)
            (void)item;
    return 0;
}

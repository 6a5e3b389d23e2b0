// The offer service's replies (recommendations and completed installs), on any bytes. Build: clang++
// -std=c++20 -fsanitize=fuzzer,address -I.. offer_service_fuzzer.cpp, linked with the classes and platform
// libraries.
#include "Classes/Store/AppCircleOffer.h"
#include "Classes/Store/AppCircleOffers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto offers = AppCircleOffers::parseRecommendations(text))
        for (const auto& offer : *offers)
            (void)offer->referralUrl().size();
    if (auto installs = AppCircleOffers::parseCompletedInstalls(text)) {
        // Against kept offers of its own (no status: nothing is credited anywhere).
        static std::shared_ptr<AppCircleOffers> source = std::make_shared<AppCircleOffers>();
        source->addInstallForTimestamp("345678901.234", "tube2");
        source->addInstallForTimestamp("345678902.000", "");
        source->creditCompletedInstalls(*installs);
    }
    return 0;
}

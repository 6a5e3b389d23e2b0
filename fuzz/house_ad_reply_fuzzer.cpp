// The house-ad server's description reply, on any bytes. Build: clang++ -std=c++20 -fsanitize=fuzzer,address
// -I.. house_ad_reply_fuzzer.cpp, linked with the classes and platform libraries.
#include "HouseAd/VellmarkAdView.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<VellmarkAdView::AdDescription> ad = VellmarkAdView::adFromDescription(
        std::string(reinterpret_cast<const char*>(data), size));
    if (ad)
        (void)(ad->imageURL.size() + ad->actionURL.size());
    return 0;
}

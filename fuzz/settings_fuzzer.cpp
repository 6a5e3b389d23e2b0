// Any bytes as settings.json: a JSON object gives its values over the built-in ones; anything else is logged
// and leaves the built-in ones alone. The readers that take a setting (store prefixes, payments, mail) cope
// with whatever type a value has. Run on seeds/settings.

#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/PaymentQueue.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string& scratchFile()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("settings-fuzz-" + std::to_string(::getpid()) + ".json")).string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    platform::Settings settings(scratchFile());
    std::optional<platform::Value> file = platform::Json::parse(std::string(reinterpret_cast<const char*>(data), size));

    if (file && file->isDictionary()) {
        for (const auto& [key, value] : file->asDictionary()) {
            if (!settings.has(key) || !(settings.value(key) == value))
                std::abort();
            std::string text = settings.string(key, "\x01");
            if (value.isString() ? text != value.asString() : value.isInteger() ? text != std::to_string(value.asInteger()) : text != "\x01")
                std::abort();
        }
    } else if (settings.has("\x01none")) {
        std::abort();
    }
    TavPurchasePacks::productPrefixes(settings);
    platform::PaymentQueue::canMakePayments(settings);
    settings.reload();
    return 0;
}

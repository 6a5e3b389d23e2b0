// Any bytes as settings.json: a JSON object gives its values over the built-in ones; anything else is logged
// and leaves the built-in ones alone. The readers that take a setting (store prefixes, payments, mail) cope
// with whatever type a value has. Run on seeds/settings.

#include "Classes/Store/TavPurchasePacks.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Services/PaymentQueue.h"

#include "ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch("settings-fuzz");
    const std::string& path = scratch.write(data, size);
    platform::Settings settings(path);
    std::optional<platform::Value> file = platform::Json::parse(std::string(reinterpret_cast<const char*>(data), size));

    if (file && file->isDictionary()) {
        for (const auto& [key, value] : file->asDictionary()) {
            if (!settings.has(key) || !(settings.value(key) == value))
                std::abort();
            // Text as it stands, an integer in decimal, anything else the fallback.
            std::string expected = value.isString() ? value.asString()
                : value.isInteger()                 ? std::to_string(value.asInteger())
                                                    : "\x01";
            if (settings.string(key, "\x01") != expected)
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

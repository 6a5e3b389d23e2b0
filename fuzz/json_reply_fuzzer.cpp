// Any bytes as a server's JSON reply, read the way the app's readers do: parsed (too deep or malformed gives
// nothing), every value taken through each typed getter and the forgiving array and string reads, and what
// parsed written out and parsed back the same. Run on seeds/json_reply.

#include "Classes/Engine/JSONArrayExt.h"
#include "Classes/Engine/NSArrayQzExtensions.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Foundation/Value.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using platform::Value;

// Reads every value through every getter; answers whether the tree survives writing out unchanged (its texts
// are UTF-8 and its numbers finite: JSON has no infinity, and bad text is replaced when written).
bool readAll(const Value& value)
{
    (void)value.asBool();
    (void)value.asInteger(7);
    (void)value.asReal();
    (void)value.asString();
    (void)value.asDate();
    (void)value.asData();
    if (!value[value.size()].isNull() || (!value.contains("\x01missing") && !value["\x01missing"].isNull()))
        std::abort();
    bool writable = !value.isString() || platform::isValidUtf8(value.asString());
    if (value.isReal())
        writable = std::isfinite(value.asReal());
    if (value.isArray()) {
        const Value::Array& array = value.asArray();
        for (size_t i = 0; i < array.size(); ++i) {
            if (auto s = NSArrayQzExtensions::NSStringAtIndex(array, i); s.has_value() != array[i].isString())
                std::abort();
            writable = readAll(array[i]) && writable;
        }
        if (NSArrayQzExtensions::NSStringAtIndex(array, array.size()))
            std::abort();
    }
    for (const auto& [key, item] : value.asDictionary()) {
        if (value.find(key) != &item)
            std::abort();
        auto array = JSONArrayExt::getArrayFromJSONDict(value, key);
        if (!array || (item.isArray() ? array->size() != item.size() : array->size() != 1))
            std::abort();
        if (JSONArrayExt::getStringFromJSONDict(value, key).has_value() != item.isString())
            std::abort();
        writable = platform::isValidUtf8(key) && readAll(item) && writable;
    }
    return writable;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<Value> parsed = platform::Json::parse(text);

    // The string forms the reply readers take, which parse the text themselves.
    std::optional<Value> fromString = JSONArrayExt::getDictionaryFromJSONStr(Value(text));
    if (text.empty() || text == "null" ? fromString.has_value() : fromString != parsed)
        std::abort();
    if (parsed && parsed->isDictionary() && !parsed->asDictionary().empty()) {
        const std::string& key = parsed->asDictionary().begin()->first;
        if (JSONArrayExt::getArrayFromJSONDictStr(text, key) != JSONArrayExt::getArrayFromJSONDict(*parsed, key))
            std::abort();
    }
    if (!parsed)
        return 0;
    if (readAll(*parsed)) {
        std::optional<Value> back = platform::Json::parse(platform::Json::serialize(*parsed));
        if (back != parsed)
            std::abort();
    }
    return 0;
}

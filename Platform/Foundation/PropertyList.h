#pragma once

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>

namespace platform {

// Property lists in XML or binary form, read and written through libplist. Reading accepts either form.
// A corrupt or truncated input gives no value (and a log line for files), never a crash.
// Property lists have no null: nulls inside arrays and dictionaries are left out when writing.
// A keyed-archive reference (a UID) reads as the dictionary {"CF$UID": n}, as in its XML form, and such a
// dictionary (that one key, a non-negative integer) is written as a UID.
class PropertyList {
public:
    enum class Format { Xml, Binary };

    static std::optional<Value> parse(const void* bytes, size_t size);
    static std::optional<Value> parse(const Value::Data& bytes) { return parse(bytes.data(), bytes.size()); }
    // Nothing unless the bytes hold a dictionary.
    static std::optional<Value> parseDictionary(const Value::Data& bytes);
    // Nothing when the value is null.
    static std::optional<Value::Data> serialize(const Value& value, Format format);

    // A missing file gives nothing quietly; an unreadable one gives nothing with a log line.
    static std::optional<Value> read(const std::string& path);
    // Writes atomically; false (with a log line) when the value cannot be stored or the write fails.
    static bool write(const std::string& path, const Value& value, Format format = Format::Binary);
};

} // namespace platform

#pragma once

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// JSON through nlohmann-json. Integers that fit 64 bits stay integers; other numbers are reals. JSON has no
// data or date: data is written as a Base64 string and a date as its seconds since the reference date.
// Malformed or too deeply nested input gives no value, never an exception.
class Json {
public:
    static std::optional<Value> parse(std::string_view text);
    // The same; when the text is malformed, `error` says where and why (at most its first 200 characters).
    static std::optional<Value> parse(std::string_view text, std::string* error);
    static std::string serialize(const Value& value, bool pretty = false);

    // A missing file gives nothing quietly; an unreadable one gives nothing with a log line.
    static std::optional<Value> read(const std::string& path);
    // Writes atomically; `reason`, when given, says why a write failed.
    static bool write(const std::string& path, const Value& value, bool pretty = true, std::string* reason = nullptr);
};

} // namespace platform

#include "Platform/Foundation/Json.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Utf8.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace platform {

namespace {

using nlohmann::json;

// Deeper nesting than this is treated as malformed, so that a hostile reply cannot exhaust the stack.
constexpr int kMaxDepth = 512;

std::optional<Value> fromJson(const json& j, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    switch (j.type()) {
    case json::value_t::null:
        return Value();
    case json::value_t::boolean:
        return Value(j.get<bool>());
    case json::value_t::number_integer:
        return Value(j.get<int64_t>());
    case json::value_t::number_unsigned: {
        uint64_t u = j.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Value(static_cast<int64_t>(u));
        return Value(static_cast<double>(u));
    }
    case json::value_t::number_float:
        return Value(j.get<double>());
    case json::value_t::string:
        return Value(j.get<std::string>());
    case json::value_t::array: {
        Value::Array array;
        array.reserve(j.size());
        for (const auto& item : j) {
            auto v = fromJson(item, depth + 1);
            if (!v)
                return std::nullopt;
            array.push_back(std::move(*v));
        }
        return Value(std::move(array));
    }
    case json::value_t::object: {
        Value::Dictionary dict;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto v = fromJson(it.value(), depth + 1);
            if (!v)
                return std::nullopt;
            dict[it.key()] = std::move(*v);
        }
        return Value(std::move(dict));
    }
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    return std::nullopt;
}

std::string base64(const Value::Data& data)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += table[(n >> 6) & 63];
        out += table[n & 63];
    }
    if (i + 1 == data.size()) {
        uint32_t n = data[i] << 16;
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        uint32_t n = (data[i] << 16) | (data[i + 1] << 8);
        out += table[(n >> 18) & 63];
        out += table[(n >> 12) & 63];
        out += table[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

json toJson(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return value.asBool();
    case Value::Type::Integer:
        return value.asInteger();
    case Value::Type::Real:
        return value.asReal();
    case Value::Type::String:
        return value.asString();
    case Value::Type::Data:
        return base64(value.asData());
    case Value::Type::Date:
        return value.asDate();
    case Value::Type::Array: {
        json array = json::array();
        for (const auto& item : value.asArray())
            array.push_back(toJson(item));
        return array;
    }
    case Value::Type::Dictionary: {
        json object = json::object();
        for (const auto& [key, item] : value.asDictionary())
            object[key] = toJson(item);
        return object;
    }
    }
    return nullptr;
}

} // namespace

std::optional<Value> Json::parse(std::string_view text)
{
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded())
        return std::nullopt;
    return fromJson(j, 0);
}

std::optional<Value> Json::parse(std::string_view text, std::string* error)
{
    json j;
    try {
        j = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        if (error) {
            // The parser quotes the token it stopped at, which may be as long as the text.
            *error = quotedPrefix(e.what(), 200);
        }
        return std::nullopt;
    }
    std::optional<Value> value = fromJson(j, 0);
    if (!value && error)
        *error = "nested more than " + std::to_string(kMaxDepth) + " levels deep";
    return value;
}

std::string Json::serialize(const Value& value, bool pretty)
{
    // Invalid UTF-8 in a string is replaced rather than thrown over.
    return toJson(value).dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace);
}

std::optional<Value> Json::read(const std::string& path)
{
    auto text = Files::readText(path);
    if (!text)
        return std::nullopt;
    auto value = parse(*text);
    if (!value)
        log("Json: %s is not readable JSON (%zu bytes); ignored", path.c_str(), text->size());
    return value;
}

bool Json::write(const std::string& path, const Value& value, bool pretty, std::string* reason)
{
    return Files::writeAtomically(path, serialize(value, pretty), reason);
}

} // namespace platform

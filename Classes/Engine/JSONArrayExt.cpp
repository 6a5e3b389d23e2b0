#include "Classes/Engine/JSONArrayExt.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Log.h"

using platform::Value;

std::optional<Value> JSONArrayExt::getDictionaryFromJSONStr(const Value& value)
{
    if (!value.isString())
        return std::nullopt;
    const std::string& text = value.asString();
    if (text.empty() || text == "null")
        return std::nullopt;
    auto parsed = platform::Json::parse(text);
    if (!parsed)
        platform::log("JSON text could not be read (%zu bytes)", text.size());
    return parsed;
}

std::optional<Value::Array> JSONArrayExt::getArrayFromJSONDictStr(const std::optional<std::string>& text,
    const std::string& key)
{
    if (!text || text->empty() || *text == "null")
        return Value::Array{};
    auto parsed = getDictionaryFromJSONStr(Value(*text));
    if (!parsed)
        return std::nullopt;
    return getArrayFromJSONDict(*parsed, key);
}

std::optional<Value::Array> JSONArrayExt::getArrayFromJSONDict(const Value& dict, const std::string& key)
{
    const Value* entry = dict.isDictionary() ? dict.find(key) : nullptr;
    if (!entry)
        return std::nullopt;
    if (entry->isArray())
        return entry->asArray();
    return Value::Array{*entry};
}

std::optional<std::string> JSONArrayExt::getStringFromJSONDict(const Value& dict, const std::string& key)
{
    const Value* entry = dict.isDictionary() ? dict.find(key) : nullptr;
    if (!entry || !entry->isString())
        return std::nullopt;
    return entry->asString();
}

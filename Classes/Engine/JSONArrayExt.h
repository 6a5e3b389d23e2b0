#pragma once

#include "Platform/Foundation/Value.h"

#include <optional>
#include <string>

// Typed reads from parsed JSON, forgiving about the shapes servers send: where an array is expected, a
// single object counts as an array of one.
class JSONArrayExt {
public:
    // The parsed JSON of a non-empty string other than "null" (any JSON type); none for anything else,
    // including text that is no JSON.
    static std::optional<platform::Value> getDictionaryFromJSONStr(const platform::Value& value);

    // Empty for none, "" or "null"; otherwise getArrayFromJSONDict on the parsed text (none when that is
    // no JSON object or lacks the key).
    static std::optional<platform::Value::Array> getArrayFromJSONDictStr(const std::optional<std::string>& text,
        const std::string& key);

    // The entry when it is an array, a one-element array holding any other entry, none when the key is
    // missing (or `dict` is no dictionary).
    static std::optional<platform::Value::Array> getArrayFromJSONDict(const platform::Value& dict,
        const std::string& key);

    // The entry when it is a string, else none.
    static std::optional<std::string> getStringFromJSONDict(const platform::Value& dict, const std::string& key);
};

/*
 * Tests the JSON lookup helpers, which turn text or parsed values into optional results.
 * getDictionaryFromJSONStr parses only a Value holding well-formed JSON text. The dictionary
 * getters return nothing when the first argument is not a dictionary or the key is absent.
 * getArrayFromJSONDict wraps any non-array entry in an array of one. getArrayFromJSONDictStr first
 * parses and then looks up, and gives an empty array for absent, empty or "null" text.
 * getStringFromJSONDict and NSStringAtIndex answer only for string values.
 */
#include "Classes/Engine/JSONArrayExt.h"
#include "Classes/Engine/NSArrayQzExtensions.h"

#include <gtest/gtest.h>

using platform::Value;

namespace {

// Dereferences the parse result without checking it, so only call this with text known to parse.
Value parsed(const char* text) { return *JSONArrayExt::getDictionaryFromJSONStr(Value(text)); }

TEST(JSONArrayExtTest, DictionaryFromTextOnlyForRealJsonText)
{
    auto object = JSONArrayExt::getDictionaryFromJSONStr(Value("{\"ad\":[{\"imageURL\":\"i\"}],\"n\":3}"));
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->isDictionary());
    EXPECT_EQ((*object)["n"].asInteger(), 3);

    // Other JSON types come back as they are; callers check the type they need.
    EXPECT_TRUE(JSONArrayExt::getDictionaryFromJSONStr(Value("[1,2]"))->isArray());

    // Empty text, literal null, an empty Value, a number, truncated JSON and an array Value all
    // give no result; the streamed type name shows which case failed.
    for (const Value& none : {Value(""), Value("null"), Value(), Value(5), Value("{broken"), Value(Value::Array{})})
        EXPECT_FALSE(JSONArrayExt::getDictionaryFromJSONStr(none)) << platform::toString(none.type());
}

TEST(JSONArrayExtTest, ArrayGetterTreatsASingleEntryAsAnArrayOfOne)
{
    Value dict = parsed(R"({"list":[1,"b"],"one":{"id":"x"},"text":"s","nothing":null})");
    EXPECT_EQ(JSONArrayExt::getArrayFromJSONDict(dict, "list"), (Value::Array{1, "b"}));
    // An object entry comes back as an array holding that same object.
    EXPECT_EQ(JSONArrayExt::getArrayFromJSONDict(dict, "one"), (Value::Array{dict["one"]}));
    EXPECT_EQ(JSONArrayExt::getArrayFromJSONDict(dict, "text"), (Value::Array{"s"}));
    // A JSON null under the key still counts as an entry: it comes back as an array of one null
    // Value, unlike the missing key on the next line.
    EXPECT_EQ(JSONArrayExt::getArrayFromJSONDict(dict, "nothing"), (Value::Array{Value()}));
    EXPECT_FALSE(JSONArrayExt::getArrayFromJSONDict(dict, "missing"));
    // The first argument must be a dictionary; a string Value gives nothing even if its text
    // equals the key.
    EXPECT_FALSE(JSONArrayExt::getArrayFromJSONDict(Value("list"), "list"));
    // A key inside an object nested in a top-level array is not found.
    EXPECT_FALSE(JSONArrayExt::getArrayFromJSONDict(parsed("[{\"list\":1}]"), "list"));
}

TEST(JSONArrayExtTest, ArrayFromTextHandlesEmptyAndOddShapes)
{
    for (auto empty :
        {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("null")})
        EXPECT_EQ(JSONArrayExt::getArrayFromJSONDictStr(empty, "apps"), Value::Array{});

    EXPECT_EQ(JSONArrayExt::getArrayFromJSONDictStr(R"({"apps":{"id":1}})", "apps"),
        (Value::Array{parsed(R"({"id":1})")}));
    EXPECT_EQ(JSONArrayExt::getArrayFromJSONDictStr(R"({"apps":[]})", "apps"), Value::Array{});
    // Parsable dictionary text without the key gives no result, which callers can tell apart from
    // an empty array.
    EXPECT_FALSE(JSONArrayExt::getArrayFromJSONDictStr(R"({"other":[]})", "apps"));
    // Top-level arrays, scalars and broken text are no dictionaries: no entry, no exception.
    for (const char* odd : {"[1,2]", "\"apps\"", "42", "{\"apps\":", "true"})
        EXPECT_FALSE(JSONArrayExt::getArrayFromJSONDictStr(std::string(odd), "apps")) << odd;
}

TEST(JSONArrayExtTest, StringGetterOnlyAnswersStrings)
{
    Value dict = parsed(R"({"s":"text","n":5,"a":["x"],"z":null,"e":""})");
    EXPECT_EQ(JSONArrayExt::getStringFromJSONDict(dict, "s"), "text");
    EXPECT_EQ(JSONArrayExt::getStringFromJSONDict(dict, "e"), "");
    for (const char* key : {"n", "a", "z", "missing"})
        EXPECT_FALSE(JSONArrayExt::getStringFromJSONDict(dict, key)) << key;
    EXPECT_FALSE(JSONArrayExt::getStringFromJSONDict(Value("s"), "s"));
}

TEST(NSArrayQzExtensionsTest, StringAtIndex)
{
    Value::Array array{"a", 2, Value()};
    EXPECT_EQ(NSArrayQzExtensions::NSStringAtIndex(array, 0), "a");
    // Index 1 holds an integer and is not converted; index 2 holds a null; index 3 is past the end
    // and gives nothing rather than throwing.
    EXPECT_FALSE(NSArrayQzExtensions::NSStringAtIndex(array, 1));
    EXPECT_FALSE(NSArrayQzExtensions::NSStringAtIndex(array, 2));
    EXPECT_FALSE(NSArrayQzExtensions::NSStringAtIndex(array, 3));
}

} // namespace

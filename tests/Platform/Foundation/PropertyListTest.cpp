#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Value.h"
#include "Support/DeepPropertyList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using platform::Date;
using platform::Files;
using platform::Json;
using platform::PropertyList;
using platform::Value;

namespace {

// Every kind of value the property lists of the app hold, nested.
Value sample()
{
    Value inner = Value::dictionary();
    inner.set("tube1", 5);
    inner.set("empty", Value::array());
    Value list = Value::array();
    list.append("a");
    list.append(inner);
    list.append(-7);

    Value v = Value::dictionary();
    v.set("bool", true);
    v.set("false", false);
    v.set("int", int64_t(1) << 40);
    v.set("negative", -123456789012LL);
    v.set("real", 2.5);
    v.set("string", "h\xC3\xA9llo <&> \"quoted\"");
    v.set("emptyString", "");
    v.set("data", Value::Data{0, 1, 2, 255});
    v.set("date", Date{800000000}); // XML keeps whole seconds
    v.set("list", list);
    return v;
}

TEST(PropertyListTest, RoundTripsXmlAndBinary)
{
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        SCOPED_TRACE(format == PropertyList::Format::Xml ? "xml" : "binary");
        auto bytes = PropertyList::serialize(sample(), format);
        ASSERT_TRUE(bytes);
        auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, sample());
    }
    auto xml = PropertyList::serialize(sample(), PropertyList::Format::Xml);
    EXPECT_NE(std::string(xml->begin(), xml->end()).find("<plist"), std::string::npos);
    auto bin = PropertyList::serialize(sample(), PropertyList::Format::Binary);
    EXPECT_EQ(std::string(bin->begin(), bin->begin() + 8), "bplist00");
}

TEST(PropertyListTest, RoundTripsThroughFiles)
{
    TempFolder dir;
    ASSERT_TRUE(PropertyList::write(dir / "a.plist", sample(), PropertyList::Format::Binary));
    ASSERT_TRUE(PropertyList::write(dir / "b.plist", sample(), PropertyList::Format::Xml));
    EXPECT_EQ(PropertyList::read(dir / "a.plist"), sample());
    EXPECT_EQ(PropertyList::read(dir / "b.plist"), sample());
    EXPECT_FALSE(PropertyList::read(dir / "missing.plist"));
}

TEST(PropertyListTest, TruncatedOrCorruptFilesReadAsAbsent)
{
    TempFolder dir;
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        auto bytes = *PropertyList::serialize(sample(), format);
        // Every prefix cut before the root's end: none may crash, and none may pass as the whole list.
        // (An XML list that lacks only its closing </plist> tag still holds everything.)
        std::string text(bytes.begin(), bytes.end());
        size_t end = format == PropertyList::Format::Xml ? text.rfind("</dict>") + 7 : bytes.size();
        for (size_t n = 0; n < end; ++n) {
            Value::Data cut(bytes.begin(), bytes.begin() + n);
            auto v = PropertyList::parse(cut);
            EXPECT_TRUE(!v || !(*v == sample())) << n;
        }
        Value::Data half(bytes.begin(), bytes.begin() + bytes.size() / 2);
        ASSERT_TRUE(Files::writeAtomically(dir / "cut.plist", half));
        EXPECT_FALSE(PropertyList::read(dir / "cut.plist"));
    }
    ASSERT_TRUE(Files::writeAtomically(dir / "junk.plist", std::string("this is not a property list at all")));
    EXPECT_FALSE(PropertyList::read(dir / "junk.plist"));
    ASSERT_TRUE(Files::writeAtomically(dir / "empty.plist", std::string()));
    EXPECT_FALSE(PropertyList::read(dir / "empty.plist"));
}

// A NUL inside a string cannot be written back whole, and libplist aborts on one inside a binary key: a list with
// one is damaged, and refused. (An XML key stops at the NUL, which loses nothing that could have been saved.)
TEST(PropertyListTest, ListWithANulInsideAStringIsRefused)
{
    Value v = Value::dictionary();
    v.set("key_", "value_");
    const std::pair<PropertyList::Format, std::string> cases[] = {
        {PropertyList::Format::Binary, "key_"},
        {PropertyList::Format::Binary, "value_"},
        {PropertyList::Format::Xml, "value_"},
    };
    for (const auto& [format, text] : cases) {
        Value::Data damaged = *PropertyList::serialize(v, format);
        auto at = std::search(damaged.begin(), damaged.end(), text.begin(), text.end());
        ASSERT_NE(at, damaged.end());
        *(at + text.size() - 1) = 0;
        EXPECT_FALSE(PropertyList::parse(damaged)) << text;
    }
}

// Text that is no UTF-8 (a damaged file read as it stands) is written with replacement characters, so that the
// list written can always be read back.
TEST(PropertyListTest, TextThatIsNoUtf8IsWrittenReadably)
{
    Value v = Value::dictionary();
    v.set("title", "dog \xE7\x79\xFF");
    v.set("key \xC3", "fine");
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        auto back = PropertyList::parse(*PropertyList::serialize(v, format));
        ASSERT_TRUE(back);
        EXPECT_EQ((*back)["title"].asString(), "dog \xEF\xBF\xBDy\xEF\xBF\xBD");
        EXPECT_EQ((*back)["key \xEF\xBF\xBD"].asString(), "fine");
    }
}

// A list nested deeper than 512 levels is refused before it is parsed, in either form: parsing or
// freeing it would overflow the stack (a million levels of XML, a hundred thousand of binary objects). A
// reference cycle in a binary list counts as endless nesting.
TEST(PropertyListTest, DeeplyNestedListsAreRefusedBeforeParsing)
{
    auto depthOf = [](const Value& v) {
        int depth = 0;
        for (const Value* at = &v; at->isArray() && !at->asArray().empty(); at = &at->asArray()[0])
            ++depth;
        return depth;
    };
    std::string xml = deepXmlList(100);
    auto shallowXml = PropertyList::parse(Value::Data(xml.begin(), xml.end()));
    ASSERT_TRUE(shallowXml);
    EXPECT_EQ(depthOf(*shallowXml), 99);
    auto shallowBinary = PropertyList::parse(deepBinaryList(100));
    ASSERT_TRUE(shallowBinary);
    EXPECT_EQ(depthOf(*shallowBinary), 99);

    // The deepest list read holds 512 levels below its root, in either form; one level more is refused.
    for (int arrays : {513, 514}) {
        SCOPED_TRACE(arrays);
        xml = deepXmlList(arrays);
        EXPECT_EQ(PropertyList::parse(Value::Data(xml.begin(), xml.end())).has_value(), arrays == 513);
        EXPECT_EQ(PropertyList::parse(deepBinaryList(arrays)).has_value(), arrays == 513);
    }

    TempFolder dir;
    xml = deepXmlList(1000000);
    ASSERT_TRUE(Files::writeAtomically(dir / "deep.xml.plist", xml));
    EXPECT_FALSE(PropertyList::read(dir / "deep.xml.plist"));
    ASSERT_TRUE(Files::writeAtomically(dir / "deep.binary.plist", deepBinaryList(100000)));
    EXPECT_FALSE(PropertyList::read(dir / "deep.binary.plist"));
    EXPECT_FALSE(PropertyList::parse(deepBinaryList(3, true)));
}

// A binary list whose objects each hold the next one twice is a few hundred bytes, yet it expands to 2^levels
// values once every reference is followed, and the app writes every copy out again when it saves the list. One
// whose copies come to more than 1 MiB written out (counting each value's indentation and text) is refused before
// it is parsed, as unreadable, unless the file itself is over 1/64 of that.
TEST(PropertyListTest, ListsThatExpandPastTheLimitAreRefusedBeforeParsing)
{
    std::function<size_t(const Value&)> values = [&](const Value& v) {
        size_t n = 1;
        if (v.isArray())
            for (const Value& item : v.asArray())
                n += values(item);
        return n;
    };
    auto writtenSize = [](const Value& v) { return PropertyList::serialize(v, PropertyList::Format::Xml)->size(); };
    constexpr size_t kMiB = 1024 * 1024;

    auto fits = PropertyList::parse(sharedBinaryList(14));
    ASSERT_TRUE(fits);
    EXPECT_EQ(values(*fits), 16383u);
    EXPECT_GT(writtenSize(*fits), kMiB / 4);
    EXPECT_LT(writtenSize(*fits), kMiB);
    EXPECT_FALSE(PropertyList::parse(sharedBinaryList(15)));

    // Deep copies cost their indentation, long ones their text: each list here holds few enough values to fit.
    ASSERT_TRUE(PropertyList::parse(sharedBinaryList(11)));
    ASSERT_TRUE(PropertyList::parse(deepBinaryList(500)));
    EXPECT_FALSE(PropertyList::parse(sharedBinaryList(11, 500)));
    ASSERT_TRUE(PropertyList::parse(sharedBinaryList(10, 0, 200)));
    EXPECT_FALSE(PropertyList::parse(sharedBinaryList(10, 0, 2000)));

    // A large list that names nothing twice is read whole, though it is over 1 MiB written out.
    Value::Array words;
    for (int i = 0; i < 4000; ++i)
        words.push_back(Value(std::to_string(i) + std::string(300, 'a')));
    Value large(std::move(words));
    auto bytes = PropertyList::serialize(large, PropertyList::Format::Binary);
    ASSERT_TRUE(bytes);
    auto back = PropertyList::parse(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->asArray().size(), 4000u);
    EXPECT_GT(writtenSize(*back), kMiB);

    TempFolder dir;
    std::vector<uint8_t> hostile = sharedBinaryList(60);
    EXPECT_LT(hostile.size(), 1000u);
    ASSERT_TRUE(Files::writeAtomically(dir / "shared.binary.plist", hostile));
    EXPECT_FALSE(PropertyList::read(dir / "shared.binary.plist"));
}

// An integer's bits alone do not say whether it is -1 or 2^64-1: a binary list stores an unsigned value past the
// signed range in its 16-byte form, an XML list in its digits. Such a value reads as the real nearest to it (as in
// JSON), never as a negative integer; every narrower or signed form keeps its integer. One list may hold both.
TEST(PropertyListTest, UnsignedIntegersPastTheSignedRangeReadAsReals)
{
    // A binary list of one integer object: its marker (0x10 | log2 of its width), then its bytes.
    auto binary = [](uint8_t marker, std::vector<uint8_t> bytes) {
        BinaryListWriter list;
        list.object();
        list.byte(marker);
        for (uint8_t b : bytes)
            list.byte(b);
        return list.finish();
    };
    auto xml = [](const std::string& digits) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><integer>" + digits
            + "</integer></plist>\n";
        return Value::Data(text.begin(), text.end());
    };
    const std::vector<uint8_t> ones(8, 0xFF), zeros(8, 0);
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        Value::Data list;
        Value expected;
    } cases[] = {
        {"8-byte -1", binary(0x13, ones), Value(-1)},
        {"8-byte smallest", binary(0x13, {0x80, 0, 0, 0, 0, 0, 0, 0}), Value(std::numeric_limits<int64_t>::min())},
        {"1-byte 255 (unsigned)", binary(0x10, {0xFF}), Value(255)},
        {"16-byte 5", binary(0x14, join(zeros, {0, 0, 0, 0, 0, 0, 0, 5})), Value(5)},
        {"16-byte 2^63-1", binary(0x14, join(zeros, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})),
            Value(std::numeric_limits<int64_t>::max())},
        {"16-byte 2^63", binary(0x14, join(zeros, {0x80, 0, 0, 0, 0, 0, 0, 0})), Value(9223372036854775808.0)},
        {"16-byte 2^64-1", binary(0x14, join(zeros, ones)), Value(18446744073709551615.0)},
        {"XML -1", xml("-1"), Value(-1)},
        {"XML 2^63-1", xml("9223372036854775807"), Value(std::numeric_limits<int64_t>::max())},
        {"XML 2^63", xml("9223372036854775808"), Value(9223372036854775808.0)},
        {"XML 2^64-1", xml("18446744073709551615"), Value(18446744073709551615.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Value> read = PropertyList::parse(c.list);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.expected);
        for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary})
            EXPECT_EQ(PropertyList::parse(*PropertyList::serialize(*read, format)), c.expected) << "written back";
    }

    // -1 and 2^64-1 side by side in one array, each read for what it is.
    BinaryListWriter both;
    both.object();
    both.byte(0xA2);
    both.put(1, 4);
    both.put(2, 4);
    both.object();
    both.byte(0x13);
    both.put(UINT64_MAX, 8);
    both.object();
    both.byte(0x14);
    both.put(0, 8);
    both.put(UINT64_MAX, 8);
    std::optional<Value> pair = PropertyList::parse(both.finish());
    ASSERT_TRUE(pair);
    EXPECT_EQ(*pair, Value(Value::Array{Value(-1), Value(18446744073709551615.0)}));
}

TEST(PropertyListTest, NullsAreLeftOutAndANullRootIsRefused)
{
    Value v = Value::dictionary();
    v.set("keep", 1);
    v.set("drop", Value());
    auto back = PropertyList::parse(*PropertyList::serialize(v, PropertyList::Format::Binary));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->contains("keep"));
    EXPECT_FALSE(back->contains("drop"));
    EXPECT_FALSE(PropertyList::serialize(Value(), PropertyList::Format::Xml));
}

TEST(JsonTest, RoundTripsAndKeepsIntegersApartFromReals)
{
    auto v = Json::parse(R"({"n": 3, "r": 3.5, "big": 18446744073709551615, "neg": -4, "s": "x\u00e9",
                            "a": [true, null, {"k": []}]})");
    ASSERT_TRUE(v);
    EXPECT_TRUE((*v)["n"].isInteger());
    EXPECT_EQ((*v)["n"].asInteger(), 3);
    EXPECT_TRUE((*v)["r"].isReal());
    EXPECT_TRUE((*v)["big"].isReal());
    EXPECT_EQ((*v)["neg"].asInteger(), -4);
    EXPECT_EQ((*v)["s"].asString(), "x\xC3\xA9");
    EXPECT_TRUE((*v)["a"][1].isNull());
    EXPECT_TRUE((*v)["a"][2]["k"].isArray());
    EXPECT_EQ(Json::parse(Json::serialize(*v)), v);
    EXPECT_EQ(Json::parse(Json::serialize(*v, true)), v);
}

TEST(JsonTest, DataAndDatesBecomeBase64AndSeconds)
{
    Value v = Value::dictionary();
    v.set("d", Value::Data{'M', 'a', 'n', 'y'});
    v.set("t", Date{12.5});
    EXPECT_EQ(Json::serialize(v), R"({"d":"TWFueQ==","t":12.5})");
}

TEST(JsonTest, MalformedInputIsAbsent)
{
    for (const char* text : {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1}}", "\xff"})
        EXPECT_FALSE(Json::parse(text)) << text;
    EXPECT_FALSE(Json::parse(std::string(100000, '[') + std::string(100000, ']')));
    // 512 levels below the root are read; one more is refused, with the reason.
    EXPECT_TRUE(Json::parse(std::string(513, '[') + std::string(513, ']')));
    std::string error;
    EXPECT_FALSE(Json::parse(std::string(514, '[') + std::string(514, ']'), &error));
    EXPECT_EQ(error, "nested more than 512 levels deep");
    TempFolder dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "grid.json", std::string("{\"apps\": [1, 2")));
    EXPECT_FALSE(Json::read(dir / "grid.json"));
    EXPECT_FALSE(Json::read(dir / "missing.json"));
}

TEST(ValueTest, TypedAccessorsAnswerDefaultsForOtherTypes)
{
    Value v = Value::dictionary();
    v.set("flag", true);
    v.set("count", 3);
    v.set("ratio", 0.75);
    v.set("name", "dog");
    EXPECT_TRUE(v["flag"].asBool());
    EXPECT_EQ(v["count"].asInteger(), 3);
    EXPECT_DOUBLE_EQ(v["count"].asReal(), 3.0);
    EXPECT_EQ(v["ratio"].asInteger(), 0);
    EXPECT_EQ(v["name"].asString(), "dog");
    EXPECT_EQ(v["name"].asInteger(42), 42);
    EXPECT_EQ(v["count"].asString("none"), "none");
    EXPECT_TRUE(v["missing"].isNull());
    EXPECT_TRUE(v["missing"]["deeper"][3].isNull());
    EXPECT_TRUE(v["name"].asArray().empty());
    EXPECT_EQ(Value(std::nan("")).asInteger(-1), -1);
    EXPECT_EQ(Value(1e300).asInteger(-1), -1);
    EXPECT_TRUE(v.remove("count"));
    EXPECT_FALSE(v.contains("count"));
    EXPECT_EQ(v.size(), 3u);
}

} // namespace

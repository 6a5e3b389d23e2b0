#include "Platform/Foundation/PropertyList.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Utf8.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Deeper nesting than this is treated as corrupt, so that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 512;
// A binary list may name one object from many places, and libplist copies it into each, then writes every copy
// out again when the list is saved. A list whose copies would come to more than this written out, and to more
// than kMaxExpansion times its own size, is treated as corrupt, so that a small hostile file cannot exhaust
// memory or time. Far more than any list the app keeps needs; a large list without shared objects stays
// within the second bound.
constexpr uint64_t kMaxExpandedBytes = 1024 * 1024;
constexpr uint64_t kMaxExpansion = 64;

// Whether an integer whose 64 bits read as a negative number is an unsigned value past the signed range.
// libplist hands both over alike (-1 and 2^64-1 are the same bits) but keeps the width it read: the 16-byte form
// that a binary list gives such a value, and that its XML reader gives such digits. Only its writer shows it.
bool isWideUnsigned(plist_t node)
{
    PlistPtr copy(plist_copy(node));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(copy.get(), &out, &length);
    // "bplist00", then the one object: its marker names its kind (1) and width (2^n bytes).
    constexpr uint8_t kSixteenByteInteger = 0x14;
    bool wide = out && length > 8 && static_cast<uint8_t>(out[8]) == kSixteenByteInteger;
    if (out)
        plist_to_bin_free(out);
    return wide;
}

std::optional<Value> fromPlist(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        // Signed integers are stored in two's complement; libplist hands them over as unsigned. An unsigned
        // value past the signed range reads as the real nearest to it, as in JSON: a reader asking for an
        // integer gets its default, and a range check sees how large the value is.
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) && isWideUnsigned(node))
            return Value(static_cast<double>(u));
        return Value(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        // libplist writes strings as C strings, so one holding a NUL could not be saved whole; only a damaged
        // list has one (XML forbids the character; binary lists holding one are refused before parsing).
        if (s && std::memchr(s, 0, length))
            return std::nullopt;
        return Value(std::string(s ? s : "", s ? length : 0));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        Value::Data data;
        if (p)
            data.assign(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + length);
        return Value(std::move(data));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return Value(Date{sec + usec / 1e6});
    }
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        Value v = Value::dictionary();
        v.set("CF$UID", static_cast<int64_t>(uid));
        return v;
    }
    case PLIST_ARRAY: {
        Value::Array array;
        uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            auto item = fromPlist(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Value::Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        bool ok = it != nullptr;
        while (ok) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!key)
                break;
            auto v = fromPlist(item, depth + 1);
            if (v)
                dict[key] = std::move(*v);
            else
                ok = false;
            std::free(key);
        }
        std::free(it);
        if (!ok)
            return std::nullopt;
        return Value(std::move(dict));
    }
    default:
        return std::nullopt;
    }
}

plist_t toPlist(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
        return nullptr;
    case Value::Type::Bool:
        return plist_new_bool(value.asBool());
    case Value::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.asInteger()));
    case Value::Type::Real:
        return plist_new_real(value.asReal());
    case Value::Type::String: {
        // libplist stores text as UTF-16 where it is not ASCII, and turns ill-formed UTF-8 (only a damaged file
        // gives it) into a list it cannot read back: such bytes are written as replacement characters.
        std::string s = validUtf8(value.asString());
        return plist_new_string(s.c_str());
    }
    case Value::Type::Data: {
        const auto& d = value.asData();
        return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::Date: {
        double t = value.asDate();
        if (!std::isfinite(t) || std::fabs(t) > std::numeric_limits<int32_t>::max())
            t = 0;
        double sec = std::floor(t);
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(std::lround((t - sec) * 1e6)));
    }
    case Value::Type::Array: {
        plist_t array = plist_new_array();
        for (const auto& item : value.asArray())
            if (plist_t node = toPlist(item))
                plist_array_append_item(array, node);
        return array;
    }
    case Value::Type::Dictionary: {
        const Value* uid = value.find("CF$UID");
        if (uid && value.size() == 1 && uid->isInteger() && uid->asInteger() >= 0)
            return plist_new_uid(static_cast<uint64_t>(uid->asInteger()));
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : value.asDictionary())
            if (plist_t node = toPlist(item))
                plist_dict_set_item(dict, validUtf8(key).c_str(), node);
        return dict;
    }
    }
    return nullptr;
}

uint64_t bigEndian(const uint8_t* p, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// libplist aborts the process on a dictionary key that holds a NUL character, which only a damaged or hostile
// binary list can contain. Such a list is refused here, before libplist sees it: any string object with a NUL.
// Every other structural fault is left to libplist, which refuses it.
bool binaryStringsHaveNoNul(const uint8_t* data, size_t size)
{
    if (size < 8 + 32)
        return true;
    const uint8_t* trailer = data + size - 32;
    size_t offsetSize = trailer[6];
    uint64_t count = bigEndian(trailer + 8, 8);
    uint64_t tableOffset = bigEndian(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || tableOffset >= size || count > (size - tableOffset) / offsetSize)
        return true;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t offset = bigEndian(data + tableOffset + i * offsetSize, offsetSize);
        if (offset >= size)
            continue;
        uint8_t marker = data[offset];
        uint8_t kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)
            continue;
        uint64_t length = marker & 0x0f;
        uint64_t start = offset + 1;
        if (length == 0x0f) {
            if (start >= size || (data[start] >> 4) != 0x1)
                continue;
            size_t n = size_t(1) << (data[start] & 0x0f);
            if (n > 8 || start + 1 + n > size)
                continue;
            length = bigEndian(data + start + 1, n);
            start += 1 + n;
        }
        uint64_t unit = kind == 0x6 ? 2 : 1;
        if (start > size || length > (size - start) / unit)
            continue;
        for (uint64_t k = 0; k < length; ++k) {
            const uint8_t* c = data + start + k * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0))
                return false;
        }
    }
    return true;
}

// libplist builds and frees its tree recursively, so a list nested deep enough overflows the stack before
// fromPlist could refuse it. These scans measure the nesting without recursion, before libplist sees the
// data. They only look for depth (and, in a binary list, the expanded size): every other fault is left to
// libplist.

enum class ListShape { Within, TooDeep, TooLarge };

// The deepest chain of containers below the root object of a binary list, through the object references
// (each object measured once; a reference cycle counts as too deep), and about how many bytes the list comes
// to written out as XML once every reference is followed: an object named twice counts twice, with all it
// holds, and each value costs one byte more for every container around it (its indentation).
ListShape binaryDepthWithin(const uint8_t* data, size_t size, int limit, uint64_t byteLimit)
{
    if (size < 8 + 32)
        return ListShape::Within;
    const uint8_t* trailer = data + size - 32;
    size_t offsetSize = trailer[6];
    size_t refSize = trailer[7];
    uint64_t count = bigEndian(trailer + 8, 8);
    uint64_t root = bigEndian(trailer + 16, 8);
    uint64_t tableOffset = bigEndian(trailer + 24, 8);
    size_t end = size - 32;
    if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8 || tableOffset >= size
        || count > (size - tableOffset) / offsetSize || root >= count)
        return ListShape::Within;

    // An object's kind, its length (elements, characters or bytes) and where what it holds starts; false for
    // an object whose header lies outside the data.
    struct Header {
        uint8_t kind = 0;
        uint64_t length = 0;
        uint64_t first = 0;
    };
    auto header = [&](uint64_t object, Header& h) {
        uint64_t offset = bigEndian(data + tableOffset + object * offsetSize, offsetSize);
        if (offset >= end)
            return false;
        h.kind = data[offset] >> 4;
        h.length = data[offset] & 0x0f;
        h.first = offset + 1;
        bool sized = h.kind == 0x4 || h.kind == 0x5 || h.kind == 0x6 || h.kind == 0xA || h.kind == 0xC || h.kind == 0xD;
        if (sized && h.length == 0x0f) {
            if (h.first >= end || (data[h.first] >> 4) != 0x1)
                return false;
            size_t bytes = size_t(1) << (data[h.first] & 0x0f);
            if (bytes > 8 || h.first + 1 + bytes > end)
                return false;
            h.length = bigEndian(data + h.first + 1, bytes);
            h.first += 1 + bytes;
        }
        return h.first <= end;
    };
    // Where an object's references start and how many it has (0 for anything but an array, set or dict).
    auto references = [&](const Header& h) -> uint64_t {
        if (h.kind != 0xA && h.kind != 0xC && h.kind != 0xD)
            return 0;
        uint64_t n = h.kind == 0xD ? (h.length > UINT64_MAX / 2 ? 0 : h.length * 2) : h.length; // keys, then values
        return n > (end - h.first) / refSize ? 0 : n;
    };
    // What the object itself comes to written out: its tags and line, and its text or data (UTF-16 text may
    // take three bytes a character as UTF-8; data is written in base64 over several lines). A length past the
    // end of the data counts only the bytes there are: libplist refuses such an object.
    auto ownBytes = [&](const Header& h) -> uint64_t {
        uint64_t there = end - h.first;
        switch (h.kind) {
        case 0x4:
            return 32 + 2 * std::min(h.length, there);
        case 0x5:
            return 32 + std::min(h.length, there);
        case 0x6:
            return 32 + 3 * std::min(h.length, there / 2);
        case 0x8:
            return 64; // a reference to an archived object, written as a dictionary of one key
        default:
            return 32;
        }
    };

    constexpr int32_t kUnseen = -1, kOnPath = -2;
    std::vector<int32_t> height(size_t(count), kUnseen);
    // What each measured object expands to, itself included: its values and its bytes (each at most
    // byteLimit + 1, so the sums below cannot overflow).
    std::vector<uint64_t> expandedValues(size_t(count), 0);
    std::vector<uint64_t> expandedBytes(size_t(count), 0);
    struct Frame {
        uint64_t object, first, refs, next;
        int32_t height;
        uint64_t values, bytes;
    };
    std::vector<Frame> path;
    auto enter = [&](uint64_t object) {
        Frame frame{object, 0, 0, 0, 1, 1, 32};
        Header h;
        if (header(object, h)) {
            frame.first = h.first;
            frame.refs = references(h);
            frame.bytes = ownBytes(h);
        }
        height[size_t(object)] = kOnPath;
        path.push_back(frame);
    };
    // Adds what a child expands to, each of its values one level deeper; false once the parent passes the limit.
    auto addChild = [&](Frame& parent, uint64_t values, uint64_t bytes) {
        parent.values += values;
        parent.bytes += bytes + values;
        return parent.bytes <= byteLimit;
    };
    enter(root);
    if (path.back().bytes > byteLimit)
        return ListShape::TooLarge;
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == top.refs) {
            int32_t h = top.height;
            uint64_t values = top.values, bytes = top.bytes;
            height[size_t(top.object)] = h;
            expandedValues[size_t(top.object)] = values;
            expandedBytes[size_t(top.object)] = bytes;
            path.pop_back();
            if (!path.empty()) {
                path.back().height = std::max(path.back().height, h + 1);
                if (!addChild(path.back(), values, bytes))
                    return ListShape::TooLarge;
            }
            continue;
        }
        uint64_t child = bigEndian(data + top.first + top.next * refSize, refSize);
        top.next += 1;
        if (child >= count)
            continue;
        int32_t known = height[size_t(child)];
        if (known == kOnPath)
            return ListShape::TooDeep;
        if (known == kUnseen) {
            if (int(path.size()) >= limit)
                return ListShape::TooDeep;
            enter(child);
            if (path.back().bytes > byteLimit)
                return ListShape::TooLarge;
            continue;
        }
        if (int(path.size()) + known > limit)
            return ListShape::TooDeep;
        top.height = std::max(top.height, known + 1);
        if (!addChild(top, expandedValues[size_t(child)], expandedBytes[size_t(child)]))
            return ListShape::TooLarge;
    }
    return ListShape::Within;
}

// The deepest nesting of elements in an XML list (comments, CDATA, processing instructions and the
// document type skipped; an element that closes itself adds nothing).
bool xmlDepthWithin(const uint8_t* data, size_t size, int limit)
{
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    auto skipPast = [&](const char* from, const char* marker) {
        size_t n = std::strlen(marker);
        for (const char* q = from; q + n <= end; ++q)
            if (std::memcmp(q, marker, n) == 0)
                return q + n;
        return end;
    };
    auto startsWith = [&](const char* at, const char* text) {
        size_t n = std::strlen(text);
        return size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    // The '>' that ends a tag begun before `from` (quoted text skipped; with `subset`, bracketed text too).
    auto tagEnd = [&](const char* from, bool subset) {
        char quote = 0;
        int brackets = 0;
        for (const char* q = from; q < end; ++q) {
            if (quote) {
                if (*q == quote)
                    quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (subset && (*q == '[' || *q == ']')) {
                brackets += *q == '[' ? 1 : -1;
            } else if (*q == '>' && brackets <= 0) {
                return q;
            }
        }
        return end;
    };
    int depth = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = skipPast(p + 2, "?>");
        } else if (startsWith(p, "<!")) {
            // A document type, perhaps with an internal subset in brackets.
            const char* q = tagEnd(p + 2, true);
            p = q < end ? q + 1 : end;
        } else {
            bool closing = p + 1 < end && p[1] == '/';
            const char* q = tagEnd(p + 1, false);
            bool selfClosing = q < end && q[-1] == '/';
            if (closing) {
                depth -= 1;
            } else if (!selfClosing) {
                depth += 1;
                if (depth > limit)
                    return false;
            }
            p = q < end ? q + 1 : end;
        }
    }
    return true;
}

} // namespace

std::optional<Value> PropertyList::parse(const void* bytes, size_t size)
{
    // libplist takes 32-bit lengths; the smallest binary list is longer than 8 bytes.
    if (!bytes || size < 8 || size > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    auto* data = static_cast<const uint8_t*>(bytes);
    bool binary = std::memcmp(data, "bplist00", 8) == 0;
    if (binary && !binaryStringsHaveNoNul(data, size))
        return std::nullopt;
    // (The XML form has the <plist> element around the value.)
    uint64_t expansionLimit = std::max<uint64_t>(kMaxExpandedBytes, kMaxExpansion * size);
    ListShape shape = binary                        ? binaryDepthWithin(data, size, kMaxDepth + 1, expansionLimit)
        : xmlDepthWithin(data, size, kMaxDepth + 2) ? ListShape::Within
                                                    : ListShape::TooDeep;
    if (shape == ListShape::TooDeep) {
        log("PropertyList: nested more than %d deep; refused", kMaxDepth);
        return std::nullopt;
    }
    if (shape == ListShape::TooLarge) {
        log("PropertyList: its shared objects would expand to more than %llu KiB; refused",
            static_cast<unsigned long long>(expansionLimit / 1024));
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(static_cast<const char*>(bytes), static_cast<uint32_t>(size), &root);
    PlistPtr owner(root);
    if (!root)
        return std::nullopt;
    return fromPlist(root, 0);
}

std::optional<Value::Data> PropertyList::serialize(const Value& value, Format format)
{
    PlistPtr root(toPlist(value));
    if (!root)
        return std::nullopt;
    char* out = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary)
        plist_to_bin(root.get(), &out, &length);
    else
        plist_to_xml(root.get(), &out, &length);
    if (!out)
        return std::nullopt;
    Value::Data data(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + length);
    if (format == Format::Binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return data;
}

std::optional<Value> PropertyList::parseDictionary(const Value::Data& bytes)
{
    std::optional<Value> value = parse(bytes);
    return value && value->isDictionary() ? value : std::nullopt;
}

std::optional<Value> PropertyList::read(const std::string& path)
{
    auto bytes = Files::read(path);
    if (!bytes)
        return std::nullopt;
    auto value = parse(*bytes);
    if (!value)
        log("PropertyList: %s is not a readable property list (%zu bytes); ignored", path.c_str(), bytes->size());
    return value;
}

bool PropertyList::write(const std::string& path, const Value& value, Format format)
{
    auto data = serialize(value, format);
    if (!data) {
        log("PropertyList: nothing to write to %s (a null value)", path.c_str());
        return false;
    }
    return Files::writeAtomically(path, *data);
}

} // namespace platform

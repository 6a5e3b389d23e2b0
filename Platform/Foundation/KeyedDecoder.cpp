#include "Platform/Foundation/KeyedDecoder.h"

#include "Platform/Foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Objects nested deeper than this are treated as unreadable, so that a hostile file cannot exhaust the stack.
constexpr size_t kMaxArchiveDepth = 256;
// References followed in one archive, at most. Each reference to a shared object reads it anew, so a few dozen
// objects that each refer to the next one twice would otherwise take longer than any user waits.
constexpr size_t kMaxReferences = 10000;

std::optional<size_t> uidOf(const Value& v)
{
    const Value* n = v.find("CF$UID");
    if (!n || v.size() != 1 || !n->isInteger() || n->asInteger() < 0)
        return std::nullopt;
    return static_cast<size_t>(n->asInteger());
}

} // namespace

std::optional<KeyedDecoder> KeyedDecoder::fromArchive(Value archive)
{
    if (archive["$archiver"].asString() != "NSKeyedArchiver" || !archive["$version"].isInteger()
        || !archive["$top"].isDictionary() || !archive["$objects"].isArray()
        || archive["$objects"][0].asString() != "$null")
        return std::nullopt;
    return std::optional<KeyedDecoder>(std::in_place, Checked(), std::move(archive));
}

KeyedDecoder::KeyedDecoder(Checked, Value&& archive)
    : m_archive(std::move(archive))
{
}

const Value* KeyedDecoder::field(const std::string& key) const { return (m_current ? *m_current : top()).find(key); }

bool KeyedDecoder::containsValueForKey(const std::string& key) const { return field(key) != nullptr; }

const Value* KeyedDecoder::resolve(const Value& reference, const std::string& key) const
{
    if (m_references == kMaxReferences) {
        log("KeyedDecoder: the archive refers to more than %zu objects in all; \"%s\" and the rest read as none",
            kMaxReferences, key.c_str());
        ++m_references;
    }
    if (m_references > kMaxReferences)
        return nullptr;
    ++m_references;
    auto index = uidOf(reference);
    if (!index || *index >= objects().size()) {
        log("KeyedDecoder: the value of \"%s\" is no valid object reference; read as none", key.c_str());
        return nullptr;
    }
    if (*index == 0)
        return nullptr;
    return &objects()[*index];
}

std::string KeyedDecoder::classNameOf(const Value& entry) const
{
    const Value* ref = entry.find("$class");
    if (!ref)
        return {};
    auto index = uidOf(*ref);
    if (!index || *index == 0 || *index >= objects().size())
        return {};
    return objects()[*index]["$classname"].asString();
}

std::optional<int64_t> KeyedDecoder::number(const std::string& key, const char* what)
{
    const Value* v = field(key);
    if (!v)
        return std::nullopt;
    if (v->isInteger() || v->isBool())
        return v->asInteger();
    if (v->isReal() && std::isfinite(v->asReal()))
        return v->asInteger();
    log("KeyedDecoder: \"%s\" holds a %s, not %s; read as 0", key.c_str(), toString(v->type()), what);
    return std::nullopt;
}

int32_t KeyedDecoder::decodeInt32(const std::string& key)
{
    auto n = number(key, "a 32-bit integer");
    if (!n)
        return 0;
    if (*n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) {
        log("KeyedDecoder: \"%s\" = %lld does not fit 32 bits; read as 0", key.c_str(), static_cast<long long>(*n));
        return 0;
    }
    return static_cast<int32_t>(*n);
}

int64_t KeyedDecoder::decodeInt64(const std::string& key) { return number(key, "an integer").value_or(0); }

bool KeyedDecoder::decodeBool(const std::string& key) { return number(key, "a boolean").value_or(0) != 0; }

double KeyedDecoder::decodeDouble(const std::string& key) { return decodeNumber(key).value_or(0); }

std::optional<double> KeyedDecoder::decodeNumber(const std::string& key)
{
    const Value* v = field(key);
    if (!v)
        return std::nullopt;
    if (v->isNumber() || v->isBool())
        return v->asReal();
    log("KeyedDecoder: \"%s\" holds a %s, not a number", key.c_str(), toString(v->type()));
    return std::nullopt;
}

std::optional<std::string> KeyedDecoder::stringOf(const Value* entry) const
{
    if (!entry)
        return std::nullopt;
    if (entry->isString())
        return entry->asString();
    // A mutable string is stored as an object holding its text.
    std::string cls = classNameOf(*entry);
    if ((cls == "NSString" || cls == "NSMutableString") && (*entry)["NS.string"].isString())
        return (*entry)["NS.string"].asString();
    return std::nullopt;
}

std::optional<std::string> KeyedDecoder::decodeString(const std::string& key)
{
    const Value* v = field(key);
    if (!v)
        return std::nullopt;
    if (uidOf(*v) == size_t(0))
        return std::nullopt;
    auto s = stringOf(resolve(*v, key));
    if (!s)
        log("KeyedDecoder: \"%s\" is no string; read as none", key.c_str());
    return s;
}

std::optional<std::vector<std::string>> KeyedDecoder::stringCollection(const std::string& key,
    std::initializer_list<const char*> classNames)
{
    const Value* v = field(key);
    if (!v || uidOf(*v) == size_t(0))
        return std::nullopt;
    const Value* entry = resolve(*v, key);
    if (!entry)
        return std::nullopt;
    std::string cls = classNameOf(*entry);
    bool known = std::any_of(classNames.begin(), classNames.end(), [&](const char* c) { return cls == c; });
    if (!known || !(*entry)["NS.objects"].isArray()) {
        log("KeyedDecoder: \"%s\" holds a %s, not a %s; read as none", key.c_str(), cls.empty() ? "value" : cls.c_str(),
            *classNames.begin());
        return std::nullopt;
    }
    std::vector<std::string> items;
    for (const auto& ref : (*entry)["NS.objects"].asArray()) {
        auto s = stringOf(resolve(ref, key));
        if (!s) {
            log("KeyedDecoder: \"%s\" holds something other than strings; read as none", key.c_str());
            return std::nullopt;
        }
        items.push_back(std::move(*s));
    }
    return items;
}

std::optional<std::set<std::string>> KeyedDecoder::decodeStringSet(const std::string& key)
{
    auto items = stringCollection(key, {"NSSet", "NSMutableSet"});
    if (!items)
        return std::nullopt;
    return std::set<std::string>(items->begin(), items->end());
}

std::optional<std::vector<std::string>> KeyedDecoder::decodeStringArray(const std::string& key)
{
    return stringCollection(key, {"NSArray", "NSMutableArray"});
}

bool KeyedDecoder::decodeObjectInto(const std::string& key, Archivable& object)
{
    const Value* v = field(key);
    if (!v || uidOf(*v) == size_t(0))
        return false;
    const Value* entry = resolve(*v, key);
    if (!entry)
        return false;
    size_t index = *uidOf(*v);
    std::string expected = object.archiveClassName();
    std::string cls = classNameOf(*entry);
    if (cls != expected) {
        log("KeyedDecoder: \"%s\" holds a %s, not a %s; read as none", key.c_str(), cls.empty() ? "value" : cls.c_str(),
            expected.c_str());
        return false;
    }
    if (std::find(m_path.begin(), m_path.end(), index) != m_path.end() || m_path.size() >= kMaxArchiveDepth) {
        log("KeyedDecoder: \"%s\" refers back to an object being read, or nests too deeply; read as none", key.c_str());
        return false;
    }
    const Value* outer = m_current;
    m_path.push_back(index);
    m_current = entry;
    object.initWithCoder(*this);
    m_current = outer;
    m_path.pop_back();
    return true;
}

} // namespace platform

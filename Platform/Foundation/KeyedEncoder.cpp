#include "Platform/Foundation/KeyedEncoder.h"

#include "Platform/Foundation/Archivable.h"

namespace platform {

KeyedEncoder::KeyedEncoder() { m_objects.push_back(Value("$null")); }

Value KeyedEncoder::uid(size_t index)
{
    Value v = Value::dictionary();
    v.set("CF$UID", static_cast<int64_t>(index));
    return v;
}

Value::Dictionary& KeyedEncoder::current() { return m_current == 0 ? m_top : m_objects[m_current].mutableDictionary(); }

void KeyedEncoder::encodeInt32(int32_t value, const std::string& forKey) { current()[forKey] = Value(value); }
void KeyedEncoder::encodeInt64(int64_t value, const std::string& forKey) { current()[forKey] = Value(value); }
void KeyedEncoder::encodeBool(bool value, const std::string& forKey) { current()[forKey] = Value(value); }
void KeyedEncoder::encodeDouble(double value, const std::string& forKey) { current()[forKey] = Value(value); }

void KeyedEncoder::encodeString(const std::optional<std::string>& value, const std::string& forKey)
{
    size_t index = value ? stringIndex(*value) : 0;
    current()[forKey] = uid(index);
}

void KeyedEncoder::encodeStringSet(const std::set<std::string>& value, const std::string& forKey)
{
    size_t index = collectionIndex(std::vector<std::string>(value.begin(), value.end()), {"NSSet", "NSObject"});
    current()[forKey] = uid(index);
}

void KeyedEncoder::encodeStringArray(const std::vector<std::string>& value, const std::string& forKey)
{
    size_t index = collectionIndex(value, {"NSArray", "NSObject"});
    current()[forKey] = uid(index);
}

void KeyedEncoder::encodeObject(const Archivable* object, const std::string& forKey)
{
    if (!object) {
        current()[forKey] = uid(0);
        return;
    }
    if (auto it = m_encoded.find(object); it != m_encoded.end()) {
        current()[forKey] = uid(it->second);
        return;
    }
    size_t index = m_objects.size();
    // Registered before its fields are written, so that an object reachable from itself refers to this entry.
    m_encoded[object] = index;
    m_objects.push_back(Value::dictionary());
    current()[forKey] = uid(index);

    size_t classRecord = classIndex(*object);
    m_objects[index].set("$class", uid(classRecord));
    size_t outer = m_current;
    m_current = index;
    object->encodeWithCoder(*this);
    m_current = outer;
}

size_t KeyedEncoder::stringIndex(const std::string& s)
{
    if (auto it = m_strings.find(s); it != m_strings.end())
        return it->second;
    m_objects.push_back(Value(s));
    m_strings[s] = m_objects.size() - 1;
    return m_objects.size() - 1;
}

size_t KeyedEncoder::classIndex(const Archivable& object)
{
    auto hierarchy = object.archiveClassHierarchy();
    if (hierarchy.empty() || hierarchy.front() != object.archiveClassName())
        hierarchy.insert(hierarchy.begin(), object.archiveClassName());
    return classIndex(hierarchy);
}

size_t KeyedEncoder::classIndex(const std::vector<std::string>& hierarchy)
{
    if (auto it = m_classes.find(hierarchy.front()); it != m_classes.end())
        return it->second;
    Value record = Value::dictionary();
    record.set("$classname", hierarchy.front());
    Value classes = Value::array();
    for (const auto& name : hierarchy)
        classes.append(name);
    record.set("$classes", std::move(classes));
    m_objects.push_back(std::move(record));
    m_classes[hierarchy.front()] = m_objects.size() - 1;
    return m_objects.size() - 1;
}

size_t KeyedEncoder::collectionIndex(const std::vector<std::string>& items, const std::vector<std::string>& hierarchy)
{
    Value refs = Value::array();
    for (const auto& item : items)
        refs.append(uid(stringIndex(item)));
    Value collection = Value::dictionary();
    collection.set("NS.objects", std::move(refs));
    collection.set("$class", uid(classIndex(hierarchy)));
    m_objects.push_back(std::move(collection));
    return m_objects.size() - 1;
}

Value KeyedEncoder::archive() const
{
    Value v = Value::dictionary();
    v.set("$archiver", "NSKeyedArchiver");
    v.set("$version", 100000);
    v.set("$top", Value(m_top));
    v.set("$objects", Value(m_objects));
    return v;
}

} // namespace platform

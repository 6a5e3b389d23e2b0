#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class Archivable;

// Writes a graph of Archivable objects in the keyed-archive layout: a dictionary with "$archiver"
// "NSKeyedArchiver", "$version" 100000, "$top" holding the root keys, and "$objects", a table whose entry 0 is
// "$null". Numbers and bools are stored in place; strings, string collections and objects are entries of the
// table, referred to by UIDs; each object names its class through a shared class record ("$classname",
// "$classes"). The same object (or string) written twice is stored once.
class KeyedEncoder {
public:
    KeyedEncoder();
    KeyedEncoder(const KeyedEncoder&) = delete;
    KeyedEncoder& operator=(const KeyedEncoder&) = delete;

    // Each call writes under the key of the object being encoded (or of "$top" outside any object).
    void encodeInt32(int32_t value, const std::string& forKey);
    void encodeInt64(int64_t value, const std::string& forKey);
    void encodeBool(bool value, const std::string& forKey);
    void encodeDouble(double value, const std::string& forKey);
    // None is stored as a reference to "$null".
    void encodeString(const std::optional<std::string>& value, const std::string& forKey);
    void encodeStringSet(const std::set<std::string>& value, const std::string& forKey);
    void encodeStringArray(const std::vector<std::string>& value, const std::string& forKey);
    // A null object is stored as a reference to "$null".
    void encodeObject(const Archivable* object, const std::string& forKey);

    // The whole archive as a property-list value.
    Value archive() const;

private:
    static Value uid(size_t index);
    size_t stringIndex(const std::string& s);
    size_t classIndex(const Archivable& object);
    size_t classIndex(const std::vector<std::string>& hierarchy);
    size_t collectionIndex(const std::vector<std::string>& items, const std::vector<std::string>& hierarchy);
    Value::Dictionary& current();

    Value::Array m_objects;
    Value::Dictionary m_top;
    // Index in m_objects of the object being encoded; 0 while writing "$top".
    size_t m_current = 0;
    std::map<std::string, size_t> m_strings;
    std::map<std::string, size_t> m_classes;
    std::map<const Archivable*, size_t> m_encoded;
};

} // namespace platform

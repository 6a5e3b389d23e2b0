#pragma once

#include "Platform/Foundation/Archivable.h"
#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

// Reads a keyed archive written by KeyedEncoder (or any archive of the same layout). Each decode reads a key of
// the object being decoded (or of "$top" outside any object). A missing key reads as 0, no or none; so does a
// key whose value has the wrong type or class, with a log line. Only the archive's structure itself must be
// sound: fromArchive refuses anything else.
// Reading follows at most 10000 references in all (a shared object is read anew at each reference to it);
// past that, with a log line, every further one reads as none.
class KeyedDecoder {
    // Only fromArchive can name this, so only it makes decoders; the constructor is public so that the optional it
    // answers makes the decoder in place (GCC 12 at -O3 takes the archive of one moved in for uninitialised).
    struct Checked {
        explicit Checked() = default;
    };

public:
    // Nothing when the value is not a keyed archive.
    static std::optional<KeyedDecoder> fromArchive(Value archive);
    KeyedDecoder(Checked, Value&& archive);

    bool containsValueForKey(const std::string& key) const;
    int32_t decodeInt32(const std::string& key);
    int64_t decodeInt64(const std::string& key);
    bool decodeBool(const std::string& key);
    double decodeDouble(const std::string& key);
    // The number under the key, of any width (a bool reads as 0 or 1); none when the key is missing or holds
    // something else (the latter logged).
    std::optional<double> decodeNumber(const std::string& key);
    std::optional<std::string> decodeString(const std::string& key);
    std::optional<std::set<std::string>> decodeStringSet(const std::string& key);
    std::optional<std::vector<std::string>> decodeStringArray(const std::string& key);

    // A new T read from the key; null when the key is missing, refers to "$null", or holds another class.
    template <typename T> std::shared_ptr<T> decodeObject(const std::string& key)
    {
        static_assert(std::is_base_of_v<Archivable, T>, "decoded objects are Archivable");
        auto object = std::make_shared<T>();
        if (!decodeObjectInto(key, *object))
            return nullptr;
        return object;
    }
    // Reads the key into `object` when it holds an object of the same class name; false otherwise.
    bool decodeObjectInto(const std::string& key, Archivable& object);

private:
    const Value* field(const std::string& key) const;
    // The table entry a reference points at; null for "$null" or a bad reference (the latter logged).
    const Value* resolve(const Value& reference, const std::string& key) const;
    std::optional<std::string> stringOf(const Value* entry) const;
    std::optional<std::vector<std::string>> stringCollection(const std::string& key,
        std::initializer_list<const char*> classNames);
    std::string classNameOf(const Value& entry) const;
    std::optional<int64_t> number(const std::string& key, const char* what);

    const Value& top() const { return m_archive["$top"]; }
    const Value::Array& objects() const { return m_archive["$objects"].asArray(); }

    Value m_archive;
    // The entry being decoded (null: "$top") and the entries on the way to it, so that a cycle ends.
    const Value* m_current = nullptr;
    std::vector<size_t> m_path;
    // References followed so far; past a limit, every further one reads as none.
    mutable size_t m_references = 0;
};

} // namespace platform

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

// A point in time: seconds since 2001-01-01 00:00:00 UTC (the reference date of Clock::now()).
struct Date {
    double seconds = 0;
    bool operator==(const Date&) const = default;
};

// Free-form content of property lists and JSON: null, bool, integer, real, string, data, date, array or
// dictionary (string keys, kept sorted). The typed accessors answer a default when the value has another type,
// so readers of outside files never need to check before they read.
class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };
    using Data = std::vector<uint8_t>;
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool v)
        : m_v(v)
    {
    }
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T v)
        : m_v(static_cast<int64_t>(v))
    {
    }
    Value(double v)
        : m_v(v)
    {
    }
    Value(float v)
        : m_v(static_cast<double>(v))
    {
    }
    Value(const char* v)
        : m_v(std::string(v ? v : ""))
    {
    }
    Value(std::string v)
        : m_v(std::move(v))
    {
    }
    Value(Data v)
        : m_v(std::move(v))
    {
    }
    Value(platform::Date v)
        : m_v(v)
    {
    }
    Value(Array v)
        : m_v(std::move(v))
    {
    }
    Value(Dictionary v)
        : m_v(std::move(v))
    {
    }

    static Value array() { return Value(Array{}); }
    static Value dictionary() { return Value(Dictionary{}); }

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Numbers convert between integer, real and bool; strings and the rest answer the default.
    bool asBool(bool fallback = false) const;
    int64_t asInteger(int64_t fallback = 0) const;
    double asReal(double fallback = 0) const;
    std::string asString(const std::string& fallback = {}) const;
    // A date, or the fallback (seconds since the reference date).
    double asDate(double fallback = 0) const;
    // Empty when the value is not of that type.
    const Data& asData() const;
    const Array& asArray() const;
    const Dictionary& asDictionary() const;

    // Dictionary access. A missing key (or a value that is no dictionary) gives a null value.
    const Value& operator[](const std::string& key) const;
    const Value* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    // Makes the value a dictionary first when it is not one.
    void set(const std::string& key, Value value);
    bool remove(const std::string& key);

    // Array access. Out of range gives a null value.
    const Value& operator[](size_t index) const;
    // Makes the value an array first when it is not one.
    void append(Value value);

    // Elements of an array or entries of a dictionary; 0 otherwise.
    size_t size() const;

    // Mutable access to the containers (the value becomes one when it is not).
    Array& mutableArray();
    Dictionary& mutableDictionary();

    bool operator==(const Value& other) const { return m_v == other.m_v; }

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Data, platform::Date, Array, Dictionary> m_v;
};

const char* toString(Value::Type type);

} // namespace platform

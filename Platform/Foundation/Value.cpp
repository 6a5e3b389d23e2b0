#include "Platform/Foundation/Value.h"

namespace platform {

namespace {
const Value kNull;
const Value::Data kNoData;
const Value::Array kNoArray;
const Value::Dictionary kNoDictionary;
} // namespace

bool Value::asBool(bool fallback) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_v);
    case Type::Integer:
        return std::get<int64_t>(m_v) != 0;
    case Type::Real:
        return std::get<double>(m_v) != 0;
    default:
        return fallback;
    }
}

int64_t Value::asInteger(int64_t fallback) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_v) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(m_v);
    case Type::Real: {
        double d = std::get<double>(m_v);
        // Out-of-range and NaN conversions are undefined; answer the default instead.
        if (!(d > -9.2e18 && d < 9.2e18))
            return fallback;
        return static_cast<int64_t>(d);
    }
    default:
        return fallback;
    }
}

double Value::asReal(double fallback) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_v) ? 1.0 : 0.0;
    case Type::Integer:
        return static_cast<double>(std::get<int64_t>(m_v));
    case Type::Real:
        return std::get<double>(m_v);
    default:
        return fallback;
    }
}

std::string Value::asString(const std::string& fallback) const
{
    if (auto* s = std::get_if<std::string>(&m_v))
        return *s;
    return fallback;
}

double Value::asDate(double fallback) const
{
    if (auto* d = std::get_if<platform::Date>(&m_v))
        return d->seconds;
    return fallback;
}

const Value::Data& Value::asData() const
{
    if (auto* d = std::get_if<Data>(&m_v))
        return *d;
    return kNoData;
}

const Value::Array& Value::asArray() const
{
    if (auto* a = std::get_if<Array>(&m_v))
        return *a;
    return kNoArray;
}

const Value::Dictionary& Value::asDictionary() const
{
    if (auto* d = std::get_if<Dictionary>(&m_v))
        return *d;
    return kNoDictionary;
}

const Value* Value::find(const std::string& key) const
{
    auto* d = std::get_if<Dictionary>(&m_v);
    if (!d)
        return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

const Value& Value::operator[](const std::string& key) const
{
    const Value* v = find(key);
    return v ? *v : kNull;
}

void Value::set(const std::string& key, Value value) { mutableDictionary()[key] = std::move(value); }

bool Value::remove(const std::string& key)
{
    auto* d = std::get_if<Dictionary>(&m_v);
    return d && d->erase(key) > 0;
}

const Value& Value::operator[](size_t index) const
{
    auto* a = std::get_if<Array>(&m_v);
    if (!a || index >= a->size())
        return kNull;
    return (*a)[index];
}

void Value::append(Value value) { mutableArray().push_back(std::move(value)); }

size_t Value::size() const
{
    if (auto* a = std::get_if<Array>(&m_v))
        return a->size();
    if (auto* d = std::get_if<Dictionary>(&m_v))
        return d->size();
    return 0;
}

Value::Array& Value::mutableArray()
{
    if (!isArray())
        m_v = Array{};
    return std::get<Array>(m_v);
}

Value::Dictionary& Value::mutableDictionary()
{
    if (!isDictionary())
        m_v = Dictionary{};
    return std::get<Dictionary>(m_v);
}

const char* toString(Value::Type type)
{
    switch (type) {
    case Value::Type::Null:
        return "null";
    case Value::Type::Bool:
        return "bool";
    case Value::Type::Integer:
        return "integer";
    case Value::Type::Real:
        return "real";
    case Value::Type::String:
        return "string";
    case Value::Type::Data:
        return "data";
    case Value::Type::Date:
        return "date";
    case Value::Type::Array:
        return "array";
    case Value::Type::Dictionary:
        return "dictionary";
    }
    return "?";
}

} // namespace platform

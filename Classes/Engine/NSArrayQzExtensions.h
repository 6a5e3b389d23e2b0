#pragma once

#include "Platform/Foundation/Value.h"

#include <cstddef>
#include <optional>
#include <string>

// Typed element reads from arrays of parsed values.
class NSArrayQzExtensions {
public:
    // The element when it is a string; none for any other element or an index past the end.
    static std::optional<std::string> NSStringAtIndex(const platform::Value::Array& array, size_t index);
};

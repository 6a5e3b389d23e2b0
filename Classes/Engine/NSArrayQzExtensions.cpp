#include "Classes/Engine/NSArrayQzExtensions.h"

std::optional<std::string> NSArrayQzExtensions::NSStringAtIndex(const platform::Value::Array& array, size_t index)
{
    if (index >= array.size() || !array[index].isString())
        return std::nullopt;
    return array[index].asString();
}

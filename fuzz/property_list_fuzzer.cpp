// Any bytes as a property list, XML or binary (saved state and the defaults file come from the home
// folder): never a crash, however damaged, nested or cyclic, in reading or in writing back what was read.
// Build: clang++ -std=c++20 -fsanitize=fuzzer,address -I.. property_list_fuzzer.cpp
//   ../Platform/Foundation/{PropertyList,Value,Files,SavedFiles,Log,Paths,Clock}.cpp $(pkg-config --cflags --libs
//   libplist-2.0)
// Run on seeds/property_list.

#include "Platform/Foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<platform::Value> value = platform::PropertyList::parse(data, size);
    if (!value)
        return 0;
    // (A key that is not UTF-8 does not survive the binary form's UTF-16; only a damaged file has one.)
    for (auto format : {platform::PropertyList::Format::Xml, platform::PropertyList::Format::Binary})
        if (std::optional<platform::Value::Data> bytes = platform::PropertyList::serialize(*value, format))
            platform::PropertyList::parse(*bytes);
    return 0;
}

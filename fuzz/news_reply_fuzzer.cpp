// The content server's news reply (and the saved news file it becomes), on any bytes. Build: clang++
// -std=c++20 -fsanitize=fuzzer,address -I.. news_reply_fuzzer.cpp, linked with the classes and platform
// libraries.
#include "Classes/Promo/VellmarkNews.h"
#include "Platform/Foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VellmarkNews::NewsReply reply = VellmarkNews::parseNewsReply(
        std::string(reinterpret_cast<const char*>(data), size));
    if (reply.kind == VellmarkNews::NewsReply::Kind::Entry) {
        (void)VellmarkNews::getTimestampFromDict(reply.entry);
        (void)VellmarkNews::getImageUrlForNews(reply.entry);
        (void)VellmarkNews::isAppForNewsInstalled(reply.entry);
        // What would be saved reads back as an entry.
        if (std::optional<platform::Value::Data> saved = platform::PropertyList::serialize(reply.entry,
                platform::PropertyList::Format::Binary))
            if (std::optional<platform::Value> back = platform::PropertyList::parse(*saved))
                (void)VellmarkNews::getTimestampFromDict(*back);
    }
    // The same bytes as a saved news file.
    if (std::optional<platform::Value> file = platform::PropertyList::parse(data, size))
        (void)VellmarkNews::getTimestampFromDict(*file);
    return 0;
}

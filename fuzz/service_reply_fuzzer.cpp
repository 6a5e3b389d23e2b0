// The video site's and the social site's replies (upload entries, refusals, REST results), on any bytes.
// Build: clang++ -std=c++20 -fsanitize=fuzzer,address -I.. service_reply_fuzzer.cpp, linked with the
// classes and platform libraries.
#include "Classes/Sharing/ShareMainView.h"
#include "Platform/Services/AtomEntry.h"
#include "Platform/Services/SocialHttpClient.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto entry = platform::AtomEntry::parse(text))
        for (const auto& link : entry->links)
            (void)link;
    (void)platform::AtomEntry::errorCode(text);
    (void)ShareMainView::getSubstring("media:thumbnail url=", " ", text);
    (void)ShareMainView::getSubstring("media:content url=", " ", text);
    (void)platform::SocialHttpClient::decodeReply(text);
    return 0;
}

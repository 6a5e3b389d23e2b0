// Reference unescaping, escaping and HTML-to-plain-text of mail bodies, on any bytes (server texts reach
// both). Build: clang++ -std=c++20 -fsanitize=fuzzer,address -I.. html_text_fuzzer.cpp
//   ../Platform/Foundation/HtmlEntities.cpp ../Platform/Services/MailMessage.cpp

#include "Platform/Foundation/HtmlEntities.h"
#include "Platform/Services/MailMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string unescaped = platform::HtmlEntities::unescape(text);
    // Every reference is at least as long as what it stands for.
    if (unescaped.size() > size)
        std::abort();
    std::string escaped = platform::HtmlEntities::escape(text);
    if (platform::HtmlEntities::unescape(escaped) != text)
        std::abort();
    platform::MailMessage::plainTextFromHtml(text);
    platform::MailMessage::isValidAddress(text);
    return 0;
}

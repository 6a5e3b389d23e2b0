#include "Classes/Engine/NSStringNetwork.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/PercentEscape.h"

#include <cstdint>
#include <vector>

bool NSStringNetwork::isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        size_t extra;
        uint32_t codePoint;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= bytes.size())
            return false; // cut off inside a character
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kMinimum[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> NSStringNetwork::jsonStringWithContentsOfURL(const std::string& url,
    const std::optional<std::string>& base64Auth, platform::NetError* error)
{
    platform::HttpRequest request;
    request.url = url;
    request.timeout = kTimeout;
    request.headers.emplace_back("Accept", "application/json");
    if (base64Auth)
        request.headers.emplace_back("Authorization", "Basic " + *base64Auth);

    auto response = platform::HttpClient::send(request);
    if (!response.completed()) {
        platform::log("JSON fetch failed: %s", response.error.c_str());
        if (error)
            *error = {platform::NetError::kTransportDomain, platform::NetError::kTransportCode, response.error};
        return std::nullopt;
    }
    if (response.status < 200 || response.status >= 300) {
        std::string domain = "HTTP status code " + std::to_string(response.status) + ".";
        platform::log("JSON fetch failed: %s", domain.c_str());
        if (error)
            *error = {domain, kHttpStatusErrorCode, domain};
        return std::nullopt;
    }
    if (response.body.empty())
        return std::nullopt;
    std::string text = response.bodyText();
    if (!isValidUtf8(text)) {
        platform::log("JSON fetch: the reply is not UTF-8 text");
        return std::nullopt;
    }
    return text;
}

std::string NSStringNetwork::URL_UTF8EncodedString(const std::string& text)
{
    return platform::percentEscape(text, "-._~");
}

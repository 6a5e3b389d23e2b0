#include "Classes/Engine/QzURLUtils.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Net/PercentEscape.h"

std::string urlEncode(const std::string& value)
{
    // Unreserved and reserved characters of an address are legal and kept; "#" is not, since it would end
    // the query and start a fragment.
    return platform::percentEscape(value, "-_.!~*'();/?:@&=+$,");
}

std::string QzURLUtils::createQueryStringFromDict(const Parameters& dict)
{
    std::string query;
    for (const auto& [key, value] : dict) {
        if (!query.empty())
            query += '&';
        query += urlEncode(key) + "=" + urlEncode(value);
    }
    return query;
}

std::string QzURLUtils::urlStringWithParameters(const std::string& url, const Parameters& params)
{
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    return url + separator + createQueryStringFromDict(params);
}

std::string QzURLUtils::sha1StringWithString(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : platform::Digest::sha1(text)) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

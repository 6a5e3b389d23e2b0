#include "Classes/Engine/NSStringNetwork.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/PercentEscape.h"

bool NSStringNetwork::isValidUtf8(std::string_view bytes) { return platform::isValidUtf8(bytes); }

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

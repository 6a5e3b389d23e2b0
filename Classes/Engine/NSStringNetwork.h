#pragma once

#include "Platform/Net/NetError.h"

#include <optional>
#include <string>
#include <string_view>

// String helpers for talking to web servers.
class NSStringNetwork {
public:
    // Synchronous GET asking for JSON, with HTTP Basic authorisation when a credential is given. Returns
    // the body as text; none when no response came (the transport's error goes to `error`), when the
    // status is outside 200..299 (`error` then has the domain "HTTP status code <n>." and code -1000),
    // or when the body is empty or not UTF-8. Blocks the calling thread.
    static std::optional<std::string> jsonStringWithContentsOfURL(const std::string& url,
        const std::optional<std::string>& base64Auth, platform::NetError* error);

    // Percent-escapes everything but letters, digits and - . _ ~, so the result is safe as one query
    // value or path segment.
    static std::string URL_UTF8EncodedString(const std::string& text);

    // Well-formed UTF-8: no stray or missing continuation bytes, overlong forms or surrogates.
    static bool isValidUtf8(std::string_view bytes);

    static constexpr int kHttpStatusErrorCode = -1000;
    static constexpr double kTimeout = 60.0;
};

#pragma once

#include <string>
#include <utility>
#include <vector>

// Query strings and digests for the requests the app builds.
class QzURLUtils {
public:
    // Keys and values of a query, in the order they are written.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // "key=value" pairs, each side escaped by urlEncode, joined by "&"; empty for no pairs.
    static std::string createQueryStringFromDict(const Parameters& dict);
    // The address followed by "?" (or "&" when it has a query already) and the query of `params`.
    static std::string urlStringWithParameters(const std::string& url, const Parameters& params);
    // 40 lower-case hex digits of the SHA-1 of the text's bytes.
    static std::string sha1StringWithString(const std::string& text);
};

// Escapes only what may not appear in an address at all (spaces, quotes, "%", "#", non-ASCII, ...); the
// reserved characters such as & = + / ? stay as they are, as the content server expects.
std::string urlEncode(const std::string& value);

#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's language and region, read from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
// Everything handed out is sanitised to ASCII letters, "-" and "_", because callers build file names
// and query values from it.
class Locale {
public:
    // `identifier` such as "tr_TR.UTF-8", "en-GB" or "de"; anything else is dropped.
    explicit Locale(const std::string& identifier);

    // The locale the process runs in; "en_US" when the environment names none (or "C"/"POSIX").
    static Locale current();
    // The user's languages, most preferred first, as lower-case language codes ("tr", "en"); never empty.
    static std::vector<std::string> preferredLanguages();

    // "tr_TR", "de", or empty when the identifier held nothing usable.
    const std::string& identifier() const { return m_identifier; }
    // "tr"; empty when unknown.
    const std::string& languageCode() const { return m_language; }
    // "TR"; empty when the identifier names no region.
    const std::string& countryCode() const { return m_country; }

private:
    std::string m_identifier;
    std::string m_language;
    std::string m_country;
};

} // namespace platform

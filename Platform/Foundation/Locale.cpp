#include "Platform/Foundation/Locale.h"

#include <cstdlib>

namespace platform {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The locale named by the environment in the order the C library honours it, skipping "C"/"POSIX".
std::string environmentLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = environment(name);
        if (!value.empty() && value != "C" && value != "POSIX" && value.rfind("C.", 0) != 0)
            return value;
    }
    return "";
}

} // namespace

Locale::Locale(const std::string& identifier)
{
    // Drop the codeset and modifier ("tr_TR.UTF-8@euro" -> "tr_TR").
    std::string name = identifier.substr(0, identifier.find_first_of(".@"));
    size_t split = name.find_first_of("_-");
    std::string language = name.substr(0, split);
    std::string country = split == std::string::npos ? "" : name.substr(split + 1);

    std::string code;
    for (char c : language) {
        if (!isAsciiLetter(c))
            return; // not a language code: leave everything empty
        code += lower(c);
    }
    if (code.empty())
        return;
    m_language = code;
    for (char c : country)
        if (isAsciiLetter(c))
            m_country += upper(c);
    m_identifier = m_country.empty() ? m_language : m_language + "_" + m_country;
}

Locale Locale::current()
{
    Locale locale(environmentLocale());
    return locale.identifier().empty() ? Locale("en_US") : locale;
}

std::vector<std::string> Locale::preferredLanguages()
{
    std::vector<std::string> languages;
    auto add = [&](const std::string& entry) {
        Locale locale(entry);
        if (locale.languageCode().empty())
            return;
        for (const auto& known : languages)
            if (known == locale.languageCode())
                return;
        languages.push_back(locale.languageCode());
    };
    // LANGUAGE is a colon-separated priority list.
    std::string list = environment("LANGUAGE");
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        add(list.substr(start, end - start));
        start = end + 1;
    }
    add(environmentLocale());
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

} // namespace platform

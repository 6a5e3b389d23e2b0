#include "Platform/Foundation/NumberFormatter.h"

#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Log.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace platform {

namespace {

// Locale identifiers come from a data file: keep only what an identifier can hold.
std::string sanitized(const std::string& locale)
{
    std::string out;
    for (char c : locale) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '@' || c == '=' || c == ';';
        if (ok)
            out += c;
    }
    return out.substr(0, 64);
}

std::string plain(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

struct FormatCloser {
    void operator()(UNumberFormat* f) const { unum_close(f); }
};

} // namespace

NumberFormatter::NumberFormatter()
    : m_locale(Locale::current().identifier())
{
}

NumberFormatter::NumberFormatter(std::string locale)
    : m_locale(sanitized(locale))
{
}

void NumberFormatter::setLocale(std::string locale) { m_locale = sanitized(locale); }

std::string NumberFormatter::stringFromNumber(double value) const
{
    if (!std::isfinite(value))
        return plain(value);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, FormatCloser> format(
        unum_open(UNUM_CURRENCY, nullptr, 0, m_locale.c_str(), nullptr, &status));
    if (U_FAILURE(status) || !format) {
        log("NumberFormatter: no currency format for locale '%s' (%s)", m_locale.c_str(), u_errorName(status));
        return plain(value);
    }
    UChar buffer[128];
    int32_t length = unum_formatDouble(format.get(), value, buffer, 128, nullptr, &status);
    if (U_FAILURE(status) || length >= 128)
        return plain(value);
    char utf8[512];
    int32_t utf8Length = 0;
    u_strToUTF8(utf8, sizeof utf8, &utf8Length, buffer, length, &status);
    if (U_FAILURE(status) || utf8Length >= static_cast<int32_t>(sizeof utf8))
        return plain(value);
    return std::string(utf8, static_cast<size_t>(utf8Length));
}

} // namespace platform

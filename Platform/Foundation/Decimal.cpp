#include "Platform/Foundation/Decimal.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isPlainDecimal(std::string_view text, bool fraction, Sign sign)
{
    if (sign == Sign::MayBeNegative && !text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty() || !isDigit(text.back()))
        return false;
    bool point = false;
    for (char c : text) {
        if (c == '.' && fraction && !point)
            point = true;
        else if (!isDigit(c))
            return false;
    }
    return true;
}

} // namespace

std::optional<double> parseDecimal(std::string_view text, Sign sign)
{
    if (!isPlainDecimal(text, true, sign))
        return std::nullopt;
    // from_chars, unlike strtod, reads '.' whatever the locale.
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<uint64_t> parseWholeNumber(std::string_view text)
{
    if (!isPlainDecimal(text, false, Sign::None))
        return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace platform

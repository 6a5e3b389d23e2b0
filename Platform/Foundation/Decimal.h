#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Numbers as the options and the --script lines take them: plain decimal, that is ASCII digits with at most one '.'
// before the last of them ("20", "0.5", ".5"; not "5."), and a '-' in front only where the value may be negative.
// No '+', exponent, hexadecimal, spaces, "inf" or "nan", and nothing beyond a double's range (too large, or too
// small to tell from 0): each is refused rather than read as something it may not mean.
enum class Sign { None, MayBeNegative };
std::optional<double> parseDecimal(std::string_view text, Sign sign = Sign::None);

// A whole number in the same grammar (digits only) that fits 64 bits.
std::optional<uint64_t> parseWholeNumber(std::string_view text);

} // namespace platform

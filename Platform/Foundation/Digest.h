#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

// Message digests of byte strings.
class Digest {
public:
    // SHA-1 (FIPS 180-4) of the bytes.
    static std::array<uint8_t, 20> sha1(std::string_view bytes);
};

} // namespace platform

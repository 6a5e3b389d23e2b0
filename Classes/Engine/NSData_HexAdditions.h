#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hexadecimal text of binary data.
class NSData_HexAdditions {
public:
    // Each byte as two upper-case hex digits, in order, without separators.
    static std::string stringWithHexBytes(const std::vector<uint8_t>& data);
};

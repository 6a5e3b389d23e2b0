#include "Classes/Engine/NSData_HexAdditions.h"

std::string NSData_HexAdditions::stringWithHexBytes(const std::vector<uint8_t>& data)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 2);
    for (uint8_t byte : data) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

#include "Platform/Foundation/Utf8.h"

namespace platform {

bool isValidUtf8(const uint8_t* bytes, size_t size)
{
    size_t i = 0;
    while (i < size) {
        uint8_t b = bytes[i];
        size_t extra;
        uint32_t codePoint;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= size)
            return false; // cut off inside a character
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
        }
        static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kMinimum[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace platform

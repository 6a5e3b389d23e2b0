#include "Classes/Engine/CAX4CCString.h"

#include <cctype>
#include <cstdio>

CAX4CCString::CAX4CCString(int32_t status)
{
    uint32_t bits = uint32_t(status);
    char code[4];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        code[i] = char((bits >> (24 - 8 * i)) & 0xff);
        printable = printable && std::isprint(static_cast<unsigned char>(code[i]));
    }
    if (printable)
        std::snprintf(mStr, sizeof mStr, "'%c%c%c%c'", code[0], code[1], code[2], code[3]);
    else if (status > -200000 && status < 200000)
        std::snprintf(mStr, sizeof mStr, "%d", int(status));
    else
        std::snprintf(mStr, sizeof mStr, "0x%x", unsigned(bits));
}

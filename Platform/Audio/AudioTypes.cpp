#include "Platform/Audio/AudioTypes.h"

#include <cctype>
#include <cstdio>

namespace platform {

std::string statusText(OSStatus status)
{
    uint32_t bits = uint32_t(status);
    char code[4];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        code[i] = char((bits >> (24 - 8 * i)) & 0xff);
        printable = printable && std::isprint(static_cast<unsigned char>(code[i]));
    }
    char text[16];
    if (printable)
        std::snprintf(text, sizeof text, "'%c%c%c%c'", code[0], code[1], code[2], code[3]);
    else if (status > -200000 && status < 200000)
        std::snprintf(text, sizeof text, "%d", int(status));
    else
        std::snprintf(text, sizeof text, "0x%x", unsigned(bits));
    return text;
}

AudioStreamDescription AudioStreamDescription::signedIntegerPCM(double sampleRate, uint32_t channels, uint32_t bits)
{
    AudioStreamDescription d;
    d.sampleRate = sampleRate;
    d.formatID = kLinearPCM;
    d.formatFlags = kFlagSignedInteger | kFlagPacked;
    d.bytesPerFrame = channels * (bits / 8);
    d.bytesPerPacket = d.bytesPerFrame;
    d.framesPerPacket = 1;
    d.channelsPerFrame = channels;
    d.bitsPerChannel = bits;
    return d;
}

AudioStreamDescription AudioStreamDescription::deviceFormat() { return signedIntegerPCM(kDeviceSampleRate, 1, 16); }

} // namespace platform

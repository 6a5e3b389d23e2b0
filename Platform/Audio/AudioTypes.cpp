#include "Platform/Audio/AudioTypes.h"

namespace platform {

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

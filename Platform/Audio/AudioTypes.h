#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The outcome of an audio call: 0 on success, otherwise a non-zero code. Most codes are four printable
// characters packed most significant first, so they read well in logs.
using OSStatus = int32_t;

constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8)
        | uint32_t(uint8_t(code[3]));
}

namespace AudioError {
constexpr OSStatus kNone = 0;
// A bad argument, or a call on a queue or buffer that is gone.
constexpr OSStatus kParam = -50;
constexpr OSStatus kUnsupportedFormat = OSStatus(fourCharCode("fmt?"));
constexpr OSStatus kNoDevice = OSStatus(fourCharCode("nodv"));
constexpr OSStatus kBufferEnqueued = OSStatus(fourCharCode("bfin"));
constexpr OSStatus kFileNotFound = OSStatus(fourCharCode("!fnd"));
constexpr OSStatus kInvalidFile = OSStatus(fourCharCode("dta?"));
constexpr OSStatus kFilePermission = OSStatus(fourCharCode("prm?"));
constexpr OSStatus kIO = OSStatus(fourCharCode("io! "));
constexpr OSStatus kSessionNotInitialized = OSStatus(fourCharCode("!ini"));
constexpr OSStatus kSessionAlreadyInitialized = OSStatus(fourCharCode("init"));
constexpr OSStatus kUnknownProperty = OSStatus(fourCharCode("pty?"));
constexpr OSStatus kBadPropertySize = OSStatus(fourCharCode("!siz"));
} // namespace AudioError

// A status as people read it: its four characters in single quotes when they are printable, else the
// number (decimal when small, else hexadecimal).
std::string statusText(OSStatus status);

// Describes a stream of audio: the shape of its frames and packets.
struct AudioStreamDescription {
    static constexpr uint32_t kLinearPCM = fourCharCode("lpcm");
    static constexpr uint32_t kFlagFloat = 1;
    static constexpr uint32_t kFlagBigEndian = 2;
    static constexpr uint32_t kFlagSignedInteger = 4;
    static constexpr uint32_t kFlagPacked = 8;

    double sampleRate = 0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t reserved = 0;

    bool operator==(const AudioStreamDescription&) const = default;

    // Interleaved, packed, native-endian signed integer PCM.
    static AudioStreamDescription signedIntegerPCM(double sampleRate, uint32_t channels, uint32_t bits);
    // What the audio devices run at: 11025 Hz, mono, 16-bit signed, packed.
    static AudioStreamDescription deviceFormat();
    static constexpr double kDeviceSampleRate = 11025.0;
};

} // namespace platform

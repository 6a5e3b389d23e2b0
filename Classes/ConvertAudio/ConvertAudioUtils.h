#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class WavReader;
}

// The audio side of video writing: whether this machine can encode AAC (which decides between MP4 and
// AVI videos), and the conversion of a recording's WAV file into an AAC track in a CAF file.
class ConvertAudioUtils {
public:
    static constexpr uint32_t kFormatAAC = platform::fourCharCode("aac ");
    static constexpr uint32_t kFileTypeCAF = platform::fourCharCode("caff");
    static constexpr uint32_t kFileTypeWAVE = platform::fourCharCode("WAVE");
    // The "aacEncoder" setting; "off" makes the probe answer no, as on a machine without the encoder.
    static constexpr const char* kEncoderSetting = "aacEncoder";

    static bool IsAACAudioEncoderAvailable();
    static bool IsAudioEncoderAvailable(uint32_t formatId);
    // Converts a 16-bit PCM WAV file into AAC-LC in a CAF file at the input's rate and channel count. True
    // when the output was written completely; on failure nothing is left at the output path.
    static bool ConvertToAAC(const std::string& inputPath, const std::string& outputPath);
    // Converts a WAV file of integer PCM (8, 16, 24 or 32 bits) into 16-bit PCM in a WAV file at the input's
    // rate and channel count. True when the output was written completely; on failure nothing is left there.
    static bool ConvertToWAV(const std::string& inputPath, const std::string& outputPath);

    // Forces the probe's answer for this process (tests); none restores the real probe.
    static void setEncoderAvailableOverride(std::optional<bool> available);
    // The bit rate the AAC track is encoded at: one the encoder accepts at that rate and channel count.
    static int64_t aacBitRate(double sampleRate, uint32_t channels);

private:
    static bool convert(const std::string& inputPath, const std::string& outputPath, uint32_t fileType,
        uint32_t formatId, uint32_t bitDepth);
};

// The stream format of an open input file.
void GetFormatFromInputFile(const platform::WavReader& file, platform::AudioStreamDescription& format);
// Reads the input's format and builds the output format of `formatId` from it: linear PCM of `bitDepth` bits
// (0: 16), little-endian for a WAVE file, or AAC. Raises CAXException.
void ConstructOutputFormatFromArgs(const std::string& inputPath, uint32_t fileType, uint32_t formatId,
    double sampleRate, platform::AudioStreamDescription& inputFormat, uint32_t bitDepth,
    platform::AudioStreamDescription& outputFormat);
// Converts the input into a new output file: AAC in a CAF file, or 16-bit PCM in a WAVE file; 0 on success.
// A `bitRate` of 0 takes aacBitRate's (PCM has none). Raises CAXException.
int32_t ConvertFile(const std::string& inputPath, const platform::AudioStreamDescription& inputFormat,
    const std::string& outputPath, uint32_t fileType, const platform::AudioStreamDescription& outputFormat,
    uint32_t bitRate);

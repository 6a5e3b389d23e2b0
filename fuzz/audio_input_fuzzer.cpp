// Any bytes as the sound file that plays into the microphone (--audio-in): whatever FFmpeg makes of it, the
// decoder opens it or says why not, and reads it to its end as 11025 Hz mono samples without a fault.
// Run on seeds/audio_input.

#include "Platform/Audio/AudioFileDecoder.h"

#include "ScratchFile.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch("audio-input-fuzz");
    static bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    const std::string& path = scratch.write(data, size);

    std::string error;
    std::unique_ptr<platform::AudioFileDecoder> decoder = platform::AudioFileDecoder::open(path, error);
    if (!decoder) {
        if (error.empty())
            std::abort();
        return 0;
    }
    // A header may claim hours of sound at a rate far below the devices': read a minute and a half at most.
    std::vector<int16_t> samples(4096);
    for (size_t total = 0; total < (size_t(1) << 20);) {
        size_t n = decoder->read(samples.data(), samples.size());
        if (n > samples.size())
            std::abort();
        if (n < samples.size())
            break;
        total += n;
    }
    return 0;
}

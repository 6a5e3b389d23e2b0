#include "Classes/ffmpeg/cmdutils.h"

#include "Platform/Foundation/Log.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// What the next file named on the line takes from the options before it.
struct PendingOptions {
    std::string format;
    std::optional<std::pair<int, int>> frameRate;
};

using OptionHandler = std::function<bool(const char* value)>;

struct OptionDefinition {
    const char* name;
    bool hasArgument;
    OptionHandler handler;
};

bool parseBitRate(const char* text, int64_t& bitRate)
{
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || errno != 0)
        return false;
    if (*end == 'k' || *end == 'K') {
        value *= 1000;
        ++end;
    } else if (*end == 'M') {
        value *= 1000000;
        ++end;
    }
    if (*end != '\0' || !(value >= 1) || value > 1e9)
        return false;
    bitRate = int64_t(value);
    return true;
}

} // namespace

int parse_options(int argc, const char* const argv[], FfmpegOptions& options)
{
    options = FfmpegOptions();
    const char* program = argc > 0 && argv[0] ? argv[0] : "ffmpeg";
    PendingOptions pending;
    FfmpegOutputOptions output;
    std::string refusal;

    const OptionDefinition definitions[] = {
        {"i", true,
            [&](const char* value) {
                options.inputs.push_back({value, pending.format, pending.frameRate});
                pending = PendingOptions();
                return true;
            }},
        {"f", true,
            [&](const char* value) {
                pending.format = value;
                return *value != '\0';
            }},
        {"r", true,
            [&](const char* value) {
                AVRational rate {0, 0};
                if (av_parse_video_rate(&rate, value) < 0 || rate.num <= 0 || rate.den <= 0)
                    return false;
                pending.frameRate = std::make_pair(rate.num, rate.den);
                return true;
            }},
        {"acodec", true,
            [&](const char* value) {
                if (std::strcmp(value, "copy") != 0) {
                    refusal = "Audio can only be copied here (-acodec copy)\n";
                    return false;
                }
                output.audioCopy = true;
                return true;
            }},
        {"b", true, [&](const char* value) { return parseBitRate(value, output.videoBitRate); }},
        {"s", true,
            [&](const char* value) {
                int width = 0;
                int height = 0;
                if (av_parse_video_size(&width, &height, value) < 0 || width <= 0 || height <= 0)
                    return false;
                if (width % 2 || height % 2) {
                    refusal = "Frame size must be a multiple of 2\n";
                    return false;
                }
                output.width = width;
                output.height = height;
                return true;
            }},
        {"y", false,
            [&](const char*) {
                options.overwrite = true;
                return true;
            }},
    };

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!arg) {
            platform::log("%s: missing argument\n", program);
            return 1;
        }
        if (arg[0] == '-' && arg[1] != '\0') {
            const OptionDefinition* definition = nullptr;
            for (const OptionDefinition& candidate : definitions)
                if (std::strcmp(candidate.name, arg + 1) == 0)
                    definition = &candidate;
            if (!definition) {
                platform::log("%s: unrecognized option '%s'\n", program, arg);
                return 1;
            }
            const char* value = nullptr;
            if (definition->hasArgument) {
                if (i + 1 >= argc || !argv[i + 1]) {
                    platform::log("%s: missing argument for option '%s'\n", program, arg);
                    return 1;
                }
                value = argv[++i];
            }
            if (!definition->handler(value)) {
                if (!refusal.empty())
                    platform::log("%s", refusal.c_str());
                else
                    platform::log("%s: failed to set value '%s' for option '%s'\n", program, value ? value : "", arg);
                return 1;
            }
            continue;
        }
        if (options.output) {
            platform::log("%s: only one output file can be written: '%s'\n", program, arg);
            return 1;
        }
        output.path = arg;
        output.format = pending.format;
        output.frameRate = pending.frameRate;
        pending = PendingOptions();
        options.output = output;
    }

    if (!options.output && options.inputs.empty()) {
        platform::log("usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n"
                      "Use -h to get full help or, even better, run 'man ffmpeg'\n",
            program);
        return 1;
    }
    if (!options.output) {
        platform::log("At least one output file must be specified\n");
        return 1;
    }
    if (options.inputs.empty()) {
        platform::log("At least one input file must be specified\n");
        return 1;
    }
    return 0;
}

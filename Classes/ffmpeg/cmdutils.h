#pragma once

// The options of the in-process video encoder front end, parsed from an argument vector as a command line
// would give them. Only what video writing passes is understood, and the options that only print something
// (help, version, license, and what the linked libraries offer); anything else is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FfmpegInputOptions {
    std::string path;
    // "-f" before "-i": the demuxer to use instead of probing.
    std::string format;
    // "-r" before "-i": frames per second of an image sequence, as num/den.
    std::optional<std::pair<int, int>> frameRate;
};

struct FfmpegOutputOptions {
    std::string path;
    std::string format;
    // "-r" before the output: frames per second of the video written.
    std::optional<std::pair<int, int>> frameRate;
    // "-acodec copy": audio packets go into the output as they are.
    bool audioCopy = false;
    // "-b": the video bit rate.
    int64_t videoBitRate = 200000;
    // "-s WxH": the video size; 0 keeps the input's.
    int width = 0;
    int height = 0;
};

struct FfmpegOptions {
    std::vector<FfmpegInputOptions> inputs;
    std::optional<FfmpegOutputOptions> output;
    // "-y": replace an existing output file.
    bool overwrite = false;
    // An option that only prints was met: it has printed to standard output, the rest of the line was not
    // read, and there is nothing to convert.
    bool printedOnly = false;
};

// Parses argv[1..argc-1] (argv[0] is the program name, used in messages). 0 on success, also when an option
// that only prints was met (see printedOnly); 1 with the reason logged for an unknown option, a missing or
// bad value, or a missing input or output.
int parse_options(int argc, const char* const argv[], FfmpegOptions& options);

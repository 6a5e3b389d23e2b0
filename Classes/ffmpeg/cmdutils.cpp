/*
 * Parses an ffmpeg-style command line into FfmpegOptions and carries out the options that only
 * print. The line is read left to right: -f and -r wait in PendingOptions for the next file, which
 * is either an input after -i or the single output; -b, -s and -acodec fill the output options.
 * Each option in the table has a handler that returns false to refuse its value, optionally
 * leaving a message in the refusal string. A printing option records what to print, and the loop
 * then prints it and returns with printedOnly set, ignoring the rest of the line. The listing
 * functions read libavutil, libavcodec, libavformat, libswscale and libswresample directly, and
 * libavdevice through a library opened at run time.
 */
#include "Classes/ffmpeg/cmdutils.h"

#include "Platform/Foundation/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <iterator>
#include <map>

namespace {

// What the next file named on the line takes from the options before it.
struct PendingOptions {
    // Empty when no -f came before the file.
    std::string format;
    // Numerator and denominator, both above 0 when set.
    std::optional<std::pair<int, int>> frameRate;
};

using OptionHandler = std::function<bool(const char* value)>;

// One row of the option table, matched by exact name against the argument without its leading
// dash.
struct OptionDefinition {
    const char* name;
    // The value's name in the help; none for an option without a value.
    const char* argument;
    const char* help;
    // Gets the option's value, or null for an option without one; false refuses the option.
    OptionHandler handler;
};

// ---- What the printing options print, on standard output.

constexpr const char* kProgramName = "FFmpeg";

void showLibraryVersion(const char* name, unsigned built, unsigned linked)
{
    // The version packs major, minor and micro into 8-bit steps from the top: (58 << 16) | (11 <<
    // 8) | 100 prints as 58.11.100. The shifts bind tighter than &, so each byte is masked after
    // shifting.
    std::printf("lib%-11s %u.%u.%u / %u.%u.%u\n", name, built >> 16, built >> 8 & 0xff, built & 0xff,
        linked >> 16, linked >> 8 & 0xff, linked & 0xff);
}

// The device library is opened only to name its version and licence. The front end uses no device, and linked
// it would bring some two hundred libraries (capture devices, filters, their codecs) into every start of the app.
class DeviceLibrary {
public:
    DeviceLibrary()
    {
        // Only the major version is in the name, so any build of that major version is found.
        const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
        // Once opened it stays, as a linked library would: what its libraries set up when loaded stays theirs.
        m_handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
        if (!m_handle)
            platform::log("FFmpeg: cannot open %s: %s", name.c_str(), ::dlerror());
    }
    // With RTLD_NODELETE this only drops the reference; the library stays loaded.
    ~DeviceLibrary()
    {
        if (m_handle)
            ::dlclose(m_handle);
    }
    DeviceLibrary(const DeviceLibrary&) = delete;
    DeviceLibrary& operator=(const DeviceLibrary&) = delete;

    // 0 when the library is not there.
    unsigned version() const
    {
        // A missing library or symbol gives null, and the version then reads as 0 rather than
        // failing.
        auto call = reinterpret_cast<unsigned (*)()>(symbol("avdevice_version"));
        return call ? call() : 0;
    }
    const char* license() const
    {
        auto call = reinterpret_cast<const char* (*)()>(symbol("avdevice_license"));
        // Without the library the licence line prints "not found" in its place.
        return call ? call() : "not found";
    }

private:
    void* symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

    void* m_handle = nullptr;
};

// The program's name and version, then each library: the version it was built against, then the one linked.
void show_version()
{
    std::printf("%s version %s\n", kProgramName, av_version_info());
    showLibraryVersion("avutil", LIBAVUTIL_VERSION_INT, avutil_version());
    showLibraryVersion("avcodec", LIBAVCODEC_VERSION_INT, avcodec_version());
    showLibraryVersion("avformat", LIBAVFORMAT_VERSION_INT, avformat_version());
    // A temporary opens and closes the library just for this one call.
    showLibraryVersion("avdevice", LIBAVDEVICE_VERSION_INT, DeviceLibrary().version());
    showLibraryVersion("swscale", LIBSWSCALE_VERSION_INT, swscale_version());
    showLibraryVersion("swresample", LIBSWRESAMPLE_VERSION_INT, swresample_version());
}

void show_license()
{
    const DeviceLibrary devices;
    std::printf("%s is linked with libraries under these licenses:\n", kProgramName);
    std::printf("libavutil: %s\nlibavcodec: %s\nlibavformat: %s\nlibavdevice: %s\nlibswscale: %s\nlibswresample: %s\n",
        avutil_license(), avcodec_license(), avformat_license(), devices.license(), swscale_license(),
        swresample_license());
}

void show_help(const char* program, const OptionDefinition* options, size_t count)
{
    std::printf("usage: %s [options] [[infile options] -i infile]... {[outfile options] outfile}...\n\n", program);
    std::printf("Options:\n");
    for (size_t i = 0; i < count; ++i) {
        // The value's name follows the option, e.g. "-sample_fmt list", and the pair is padded to
        // 20 columns.
        std::string name = std::string("-") + options[i].name;
        if (options[i].argument)
            name += std::string(" ") + options[i].argument;
        std::printf("%-20s %s\n", name.c_str(), options[i].help);
    }
}

void show_formats()
{
    struct Format {
        bool demuxer = false;
        bool muxer = false;
        std::string description;
    };
    // The map merges a demuxer and a muxer of the same name into one row, e.g. " DE", and prints
    // the rows sorted by name.
    std::map<std::string, Format> formats;
    void* state = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&state)) {
        Format& entry = formats[format->name];
        entry.demuxer = true;
        if (format->long_name)
            entry.description = format->long_name;
    }
    state = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&state)) {
        // When both have a long name, the muxer's, read second, is the one shown.
        Format& entry = formats[format->name];
        entry.muxer = true;
        if (format->long_name)
            entry.description = format->long_name;
    }
    std::printf("File formats:\n D. = Demuxing supported\n .E = Muxing supported\n --\n");
    for (const auto& [name, format] : formats)
        std::printf(" %c%c %-15s %s\n", format.demuxer ? 'D' : ' ', format.muxer ? 'E' : ' ', name.c_str(),
            format.description.c_str());
}

void show_codecs()
{
    std::printf("Codecs:\n D.. = Decoding supported\n .E. = Encoding supported\n ..V = Video codec\n"
                " ..A = Audio codec\n ..S = Subtitle codec\n ---\n");
    for (const AVCodecDescriptor* codec = avcodec_descriptor_next(nullptr); codec;
         codec = avcodec_descriptor_next(codec)) {
        bool decoder = avcodec_find_decoder(codec->id) != nullptr;
        bool encoder = avcodec_find_encoder(codec->id) != nullptr;
        // Descriptors with neither a decoder nor an encoder in this build are not listed.
        if (!decoder && !encoder)
            continue;
        // Media types other than video, audio and subtitle show as '?'.
        char type = codec->type == AVMEDIA_TYPE_VIDEO ? 'V'
            : codec->type == AVMEDIA_TYPE_AUDIO       ? 'A'
            : codec->type == AVMEDIA_TYPE_SUBTITLE    ? 'S'
                                                      : '?';
        std::printf(" %c%c%c %-15s %s\n", decoder ? 'D' : '.', encoder ? 'E' : '.', type, codec->name,
            codec->long_name ? codec->long_name : "");
    }
}

void show_bsfs()
{
    std::printf("Bitstream filters:\n");
    void* state = nullptr;
    while (const AVBitStreamFilter* filter = av_bsf_iterate(&state))
        std::printf("%s\n", filter->name);
}

void show_protocols()
{
    std::printf("Supported file protocols:\nInput:\n");
    void* state = nullptr;
    while (const char* name = avio_enum_protocols(&state, 0))
        std::printf("  %s\n", name);
    std::printf("Output:\n");
    state = nullptr;
    while (const char* name = avio_enum_protocols(&state, 1))
        std::printf("  %s\n", name);
}

// No filter library is linked: the list is empty.
void show_filters() { std::printf("Filters:\n"); }

void show_pix_fmts()
{
    std::printf("Pixel formats:\nI.. = Supported Input format for conversion\n.O. = Supported Output format for "
                "conversion\n..H = Hardware accelerated format\n-----\nFLAGS NAME            NB_COMPONENTS BITS_PER_PIXEL\n");
    for (const AVPixFmtDescriptor* format = av_pix_fmt_desc_next(nullptr); format;
         format = av_pix_fmt_desc_next(format)) {
        // The conversion flags come from libswscale, the hardware flag from the format's own
        // descriptor.
        AVPixelFormat id = av_pix_fmt_desc_get_id(format);
        std::printf("%c%c%c   %-16s       %d            %3d\n", sws_isSupportedInput(id) ? 'I' : '.',
            sws_isSupportedOutput(id) ? 'O' : '.', (format->flags & AV_PIX_FMT_FLAG_HWACCEL) ? 'H' : '.',
            format->name, format->nb_components, av_get_bits_per_pixel(format));
    }
}

void show_sample_fmts()
{
    char line[128];
    // The "none" format gives the header row of the table rather than a format.
    std::printf("%s\n", av_get_sample_fmt_string(line, sizeof line, AV_SAMPLE_FMT_NONE));
    for (int format = 0; format < AV_SAMPLE_FMT_NB; ++format)
        std::printf("%s\n", av_get_sample_fmt_string(line, sizeof line, AVSampleFormat(format)));
}

bool parseBitRate(const char* text, int64_t& bitRate)
{
    // strtod reports an out-of-range number only through errno, so it is cleared first.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || errno != 0)
        return false;
    // One suffix is taken at most: "500k" gives 500000 and "1.5M" gives 1500000, while "2G" fails
    // on the trailing letter.
    if (*end == 'k' || *end == 'K') {
        value *= 1000;
        ++end;
    } else if (*end == 'M') {
        value *= 1000000;
        ++end;
    }
    // The negated test also refuses NaN, which strtod can read from "nan"; values below 1 bit/s or
    // above 1e9 are refused.
    if (*end != '\0' || !(value >= 1) || value > 1e9)
        return false;
    // Truncates any fraction left after scaling.
    bitRate = int64_t(value);
    return true;
}

} // namespace

int parse_options(int argc, const char* const argv[], FfmpegOptions& options)
{
    // Reset first so nothing from an earlier call survives.
    options = FfmpegOptions();
    const char* program = argc > 0 && argv[0] ? argv[0] : "ffmpeg";
    PendingOptions pending;
    FfmpegOutputOptions output;
    std::string refusal;
    // What an option that only prints will print once it has been read.
    std::function<void()> print;
    bool printHelp = false;
    // The handlers capture print by reference; it is read after each option to see whether one of
    // them fired.
    auto printing = [&](std::function<void()> what) {
        return [&print, what](const char*) {
            print = what;
            return true;
        };
    };
    // "-sample_fmt" and "-pix_fmt" only list here: the formats are the encoder's business.
    auto listing = [&](std::function<void()> what, const char* option) {
        return [&print, &refusal, what, option](const char* value) {
            if (std::strcmp(value, "list") != 0) {
                refusal = std::string("Only 'list' is understood for -") + option + " here\n";
                return false;
            }
            print = what;
            return true;
        };
    };
    auto help = [&](const char*) {
        printHelp = true;
        return true;
    };

    // "-help" matches the argument "--help", since matching starts after the first dash.
    const OptionDefinition definitions[] = {
        {"h", nullptr, "show help", help},
        {"?", nullptr, "show help", help},
        {"help", nullptr, "show help", help},
        {"-help", nullptr, "show help", help},
        {"version", nullptr, "show version", printing(show_version)},
        {"L", nullptr, "show license", printing(show_license)},
        {"formats", nullptr, "show available formats", printing(show_formats)},
        {"codecs", nullptr, "show available codecs", printing(show_codecs)},
        {"bsfs", nullptr, "show available bit stream filters", printing(show_bsfs)},
        {"protocols", nullptr, "show available protocols", printing(show_protocols)},
        {"filters", nullptr, "show available filters", printing(show_filters)},
        {"pix_fmts", nullptr, "show available pixel formats", printing(show_pix_fmts)},
        {"sample_fmt", "list", "show available audio sample formats", listing(show_sample_fmts, "sample_fmt")},
        {"pix_fmt", "list", "show available pixel formats", listing(show_pix_fmts, "pix_fmt")},
        {"i", "filename", "input file name",
            [&](const char* value) {
                // The pending format and rate go with this input and are then cleared, so they
                // apply to the next file only.
                options.inputs.push_back({value, pending.format, pending.frameRate});
                pending = PendingOptions();
                return true;
            }},
        {"f", "fmt", "force format",
            [&](const char* value) {
                pending.format = value;
                // The format is stored either way, but an empty one refuses the option.
                return *value != '\0';
            }},
        {"r", "rate", "set frame rate (Hz value, fraction or abbreviation) of the next input or of the output",
            [&](const char* value) {
                AVRational rate {0, 0};
                // Accepts a number, a fraction or a named rate; a zero or negative part is
                // refused.
                if (av_parse_video_rate(&rate, value) < 0 || rate.num <= 0 || rate.den <= 0)
                    return false;
                pending.frameRate = std::make_pair(rate.num, rate.den);
                return true;
            }},
        {"acodec", "codec", "audio codec: only 'copy' (copy the stream as it is)",
            [&](const char* value) {
                if (std::strcmp(value, "copy") != 0) {
                    refusal = "Audio can only be copied here (-acodec copy)\n";
                    return false;
                }
                output.audioCopy = true;
                return true;
            }},
        {"b", "bitrate", "set video bitrate (in bits/s)", [&](const char* value) { return parseBitRate(value, output.videoBitRate); }},
        {"s", "size", "set frame size (WxH or abbreviation), even numbers",
            [&](const char* value) {
                int width = 0;
                int height = 0;
                if (av_parse_video_size(&width, &height, value) < 0 || width <= 0 || height <= 0)
                    return false;
                // Named sizes are parsed to numbers first, so an abbreviation whose numbers are
                // odd is refused too.
                if (width % 2 || height % 2) {
                    refusal = "Frame size must be a multiple of 2\n";
                    return false;
                }
                output.width = width;
                output.height = height;
                return true;
            }},
        {"y", nullptr, "overwrite output files",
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
        // A lone "-" is not an option and is taken as the output file name.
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
            if (definition->argument) {
                // A null entry where the value should be counts as missing.
                if (i + 1 >= argc || !argv[i + 1]) {
                    platform::log("%s: missing argument for option '%s'\n", program, arg);
                    return 1;
                }
                // Advancing i here keeps the value from being read as the next argument.
                value = argv[++i];
            }
            if (!definition->handler(value)) {
                // A handler's own message takes the place of the generic one.
                if (!refusal.empty())
                    platform::log("%s", refusal.c_str());
                else
                    platform::log("%s: failed to set value '%s' for option '%s'\n", program, value ? value : "", arg);
                return 1;
            }
            // The printing options end the call where they stand, whatever follows them.
            if (printHelp || print) {
                if (printHelp)
                    show_help(program, definitions, std::size(definitions));
                else
                    print();
                std::fflush(stdout);
                // Whatever was parsed before is dropped: the caller sees only printedOnly.
                options = FfmpegOptions();
                options.printedOnly = true;
                return 0;
            }
            continue;
        }
        // A second file name outside -i is refused rather than replacing the first.
        if (options.output) {
            platform::log("%s: only one output file can be written: '%s'\n", program, arg);
            return 1;
        }
        output.path = arg;
        // The output takes the pending format and rate, which are then cleared, along with
        // whatever -b, -s and -acodec set before it.
        output.format = pending.format;
        output.frameRate = pending.frameRate;
        pending = PendingOptions();
        options.output = output;
    }

    // With no file at all only the usage lines are logged; otherwise the missing side is named.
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

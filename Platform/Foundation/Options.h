#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

// The platform's own command-line options: stand-ins for hardware and for how the app was launched. Each option is
// declared once, as a row of declarations(): the parser, the help text and the files a run names all follow from
// it, so that a new option is one row and the code that uses its value.
struct Options {
    static constexpr uint64_t kVirtualTimeSeed = 1;
    // The longest a run may be told to last (--quit-after), and the latest a script's event may come: a day, in
    // seconds. Under --virtual-time a longer run would keep a core busy for hours.
    static constexpr double kLongestRun = 24 * 60 * 60;
    // The longest device token taken, in bytes (twice as many hexadecimal digits).
    static constexpr size_t kLongestPushToken = 256;
    // The largest --script file read, in bytes.
    static constexpr size_t kLargestScript = 1024 * 1024;

    std::string device = "tablet"; // a name of kDeviceKinds (DeviceKind.h)
    std::string home; // empty: the default home
    std::string resources; // empty: the default resources folder
    std::string audioIn = "default";
    std::string audioOut = "default";
    bool offscreen = false;
    bool virtualTime = false;
    // The random choices' seed. A virtual-time run without one takes kVirtualTimeSeed, so that it repeats.
    std::optional<uint64_t> seed;
    std::string script;
    std::optional<double> quitAfter;
    std::string screenshot;
    std::string openUrl;
    bool pushLaunch = false;
    std::string pushToken; // hex: the device token a push registration hands the app (there is no push service)
    bool help = false;

    // What an option's value is.
    enum class Kind {
        Flag, // none: the option alone
        Choice, // one of the words of its value's name, between '|'
        Seconds, // plain decimal seconds, 0 to kLongestRun
        WholeNumber, // 0 to 2^64 - 1
        HexBytes, // hexadecimal digits in pairs, at most kLongestPushToken bytes
        Text,
        Folder,
        // A file the run reads or writes. The words before the last in the value's name ("default|none|FILE") are
        // devices, not files.
        InputFile,
        OutputFile,
    };
    // The type of the field an option of that kind fills.
    template <Kind K>
    using FieldOf = std::conditional_t<K == Kind::Flag, bool,
        std::conditional_t<K == Kind::Seconds, std::optional<double>,
            std::conditional_t<K == Kind::WholeNumber, std::optional<uint64_t>, std::string>>>;
    using Field = std::variant<bool Options::*, std::string Options::*, std::optional<double> Options::*,
        std::optional<uint64_t> Options::*>;
    struct Declaration {
        std::string_view name;
        std::string_view shortName; // empty: none
        std::string value; // its name in the help ("FILE.png"); empty for a flag
        std::string help; // one line
        Kind kind;
        Field field; // a FieldOf<kind>
    };
    // Every option, in the order the help lists them.
    static std::span<const Declaration> declarations();

    // A file this run reads (an input) or writes (an output), as its option names it.
    struct NamedFile {
        std::string_view option;
        std::string path;
        bool output = false;
    };
    // The files the options name, inputs and outputs, in the order of declarations(): devices and options not
    // given are none.
    std::vector<NamedFile> files() const;

    // Parses argv. Numbers are plain decimal (Decimal.h); a value may not be one of the option names, so that
    // "--screenshot --offscreen" is refused rather than read as a file named "--offscreen" ("./--offscreen" names
    // one). On a bad option returns nullopt and sets `error` to a one-line message that quotes the argument
    // printable.
    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
    // The usage line, then a line for each option with its help.
    static std::string usage();

    // The options the process runs with (set once at the start; defaults until then).
    static const Options& current();
    static void setCurrent(const Options& options);
};

} // namespace platform

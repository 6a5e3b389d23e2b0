#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The platform's own command-line options: stand-ins for hardware and for how the app was launched.
struct Options {
    static constexpr uint64_t kVirtualTimeSeed = 1;
    // The longest a run may be told to last (--quit-after), and the latest a script's event may come: a day, in
    // seconds. Under --virtual-time a longer run would keep a core busy for hours.
    static constexpr double kLongestRun = 24 * 60 * 60;

    std::string device = "tablet"; // tablet | phone | phone-retina
    std::string home; // empty: the default home
    std::string resources; // empty: the build's resources folder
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

    // Parses argv. Numbers are plain decimal (Decimal.h); a value may not be one of the option names, so that
    // "--screenshot --offscreen" is refused rather than read as a file named "--offscreen" ("./--offscreen" names
    // one). On a bad option returns nullopt and sets `error` to a one-line message that quotes the argument
    // printable.
    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
    static std::string usage();

    // The options the process runs with (set once by main; defaults until then).
    static const Options& current();
    static void setCurrent(const Options& options);
};

} // namespace platform

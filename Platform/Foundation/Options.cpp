#include "Platform/Foundation/Options.h"

#include "Platform/Foundation/Decimal.h"
#include "Platform/Foundation/Printable.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

namespace platform {

namespace {
Options g_current;

// An error quotes at most this many characters of an argument.
constexpr size_t kQuotedArgument = 200;

// Every option's name: a value may be none of these.
constexpr std::string_view kOptionNames[] = {"--help", "-h", "--device", "--home", "--resources", "--audio-in",
    "--audio-out", "--offscreen", "--virtual-time", "--seed", "--script", "--quit-after", "--screenshot", "--open-url",
    "--push-launch", "--push-token"};

bool isOptionName(std::string_view text)
{
    return std::find(std::begin(kOptionNames), std::end(kOptionNames), text) != std::end(kOptionNames);
}

bool isHexToken(const std::string& text)
{
    if (text.empty() || text.size() % 2 != 0 || text.size() > 512)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}
} // namespace

std::string Options::usage()
{
    return "usage: tavrin [--device tablet|phone|phone-retina] [--home DIR] [--resources DIR]\n"
           "              [--audio-in default|none|FILE] [--audio-out default|none|FILE.wav]\n"
           "              [--offscreen] [--virtual-time] [--seed N] [--script FILE] [--quit-after SECONDS]\n"
           "              [--screenshot FILE.png] [--open-url URL] [--push-launch] [--push-token HEX]\n";
}

std::optional<Options> Options::parse(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "option " + a + " needs a value";
                return false;
            }
            if (isOptionName(args[i + 1])) {
                error = "option " + a + " needs a value, not the option " + args[i + 1];
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--device") {
            if (!value(o.device))
                return std::nullopt;
            if (o.device != "tablet" && o.device != "phone" && o.device != "phone-retina") {
                error = "unknown device " + quoted(o.device, kQuotedArgument);
                return std::nullopt;
            }
        } else if (a == "--home") {
            if (!value(o.home))
                return std::nullopt;
        } else if (a == "--resources") {
            if (!value(o.resources))
                return std::nullopt;
        } else if (a == "--audio-in") {
            if (!value(o.audioIn))
                return std::nullopt;
        } else if (a == "--audio-out") {
            if (!value(o.audioOut))
                return std::nullopt;
        } else if (a == "--offscreen") {
            o.offscreen = true;
        } else if (a == "--virtual-time") {
            o.virtualTime = true;
        } else if (a == "--seed") {
            std::string s;
            if (!value(s))
                return std::nullopt;
            o.seed = parseWholeNumber(s);
            if (!o.seed) {
                error = "--seed takes a whole number from 0 to 18446744073709551615, not " + quoted(s, kQuotedArgument);
                return std::nullopt;
            }
        } else if (a == "--script") {
            if (!value(o.script))
                return std::nullopt;
        } else if (a == "--quit-after") {
            std::string s;
            if (!value(s))
                return std::nullopt;
            o.quitAfter = parseDecimal(s);
            if (!o.quitAfter || *o.quitAfter > kLongestRun) {
                error = "--quit-after takes a number of seconds from 0 to " + std::to_string(long(kLongestRun))
                    + " in decimal digits, not " + quoted(s, kQuotedArgument);
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshot))
                return std::nullopt;
        } else if (a == "--open-url") {
            if (!value(o.openUrl))
                return std::nullopt;
        } else if (a == "--push-launch") {
            o.pushLaunch = true;
        } else if (a == "--push-token") {
            if (!value(o.pushToken))
                return std::nullopt;
            if (!isHexToken(o.pushToken)) {
                error = "--push-token takes hexadecimal bytes, not " + quoted(o.pushToken, kQuotedArgument);
                return std::nullopt;
            }
        } else {
            error = "unknown option " + quoted(a, kQuotedArgument);
            return std::nullopt;
        }
    }
    return o;
}

const Options& Options::current() { return g_current; }
void Options::setCurrent(const Options& options) { g_current = options; }

} // namespace platform

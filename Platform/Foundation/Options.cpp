#include "Platform/Foundation/Options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {
Options g_current;

bool parseSeconds(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && out >= 0;
}

// A whole number in decimal digits that fits 64 bits.
bool parseSeed(const std::string& text, uint64_t& out)
{
    if (text.empty() || text.size() > 20)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || !end || *end != '\0')
        return false;
    out = value;
    return true;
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
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--device") {
            if (!value(o.device))
                return std::nullopt;
            if (o.device != "tablet" && o.device != "phone" && o.device != "phone-retina") {
                error = "unknown device '" + o.device + "'";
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
            uint64_t v = 0;
            if (!value(s))
                return std::nullopt;
            if (!parseSeed(s, v)) {
                error = "--seed takes a whole number from 0 to 18446744073709551615, not '" + s + "'";
                return std::nullopt;
            }
            o.seed = v;
        } else if (a == "--script") {
            if (!value(o.script))
                return std::nullopt;
        } else if (a == "--quit-after") {
            std::string s;
            double v = 0;
            if (!value(s))
                return std::nullopt;
            if (!parseSeconds(s, v)) {
                error = "--quit-after takes a number of seconds, not '" + s + "'";
                return std::nullopt;
            }
            o.quitAfter = v;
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
                error = "--push-token takes hexadecimal bytes, not '" + o.pushToken + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

const Options& Options::current() { return g_current; }
void Options::setCurrent(const Options& options) { g_current = options; }

} // namespace platform

#include "Platform/Foundation/Options.h"

#include "Platform/Foundation/Decimal.h"
#include "Platform/Foundation/DeviceKind.h"
#include "Platform/Foundation/Printable.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace platform {

namespace {
Options g_current;

// An error quotes at most this many characters of an argument.
constexpr size_t kQuotedArgument = 200;
// The help's usage line breaks before this column.
constexpr size_t kUsageWidth = 100;

using Kind = Options::Kind;

// The texts, one after the other.
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

std::string wholeNumber(double value) { return std::to_string(static_cast<long long>(value)); }

// A size in bytes in words: "1 MiB" for 1048576.
std::string sizeInWords(size_t bytes)
{
    constexpr size_t kMiB = 1024 * 1024;
    if (bytes % kMiB == 0)
        return joined({std::to_string(bytes / kMiB), " MiB"});
    return joined({std::to_string(bytes), " bytes"});
}

// The devices' screens in points: "tablet: 768x1024 points; phones: 320x480". Neighbours of one idiom and size are
// named together by their idiom.
std::string deviceScreens()
{
    const size_t count = std::size(kDeviceKinds);
    std::string text;
    for (size_t i = 0, end; i < count; i = end) {
        const DeviceKind& first = kDeviceKinds[i];
        for (end = i + 1; end < count; ++end) {
            const DeviceKind& next = kDeviceKinds[end];
            if (next.tablet != first.tablet || next.width != first.width || next.height != first.height)
                break;
        }
        std::string_view name = end - i == 1 ? first.name : first.tablet ? "tablets" : "phones";
        text += joined({text.empty() ? "" : "; ", name, ": ", wholeNumber(first.width), "x", wholeNumber(first.height),
            i == 0 ? " points" : ""});
    }
    return text;
}

// A row of the table: its field must be of the type its kind fills, or the row does not compile.
template <Kind K>
Options::Declaration row(std::string_view name, std::string_view shortName, std::string value, std::string help,
    Options::FieldOf<K> Options::*field)
{
    return {name, shortName, std::move(value), std::move(help), K, field};
}

// Every option, in the order of the help; the limits and the devices in its lines come from the constants they
// describe.
const std::vector<Options::Declaration>& table()
{
    static const std::vector<Options::Declaration> rows = {
        row<Kind::Flag>("--help", "-h", "", "print this help and end", &Options::help),
        row<Kind::Choice>("--device", "", deviceKindNames("|"),
            joined({"the screen to emulate (", deviceScreens(), ")"}), &Options::device),
        row<Kind::Folder>("--home", "", "DIR",
            "the app's folder (default: $XDG_DATA_HOME/tavrin, else ~/.local/share/tavrin)", &Options::home),
        row<Kind::Folder>("--resources", "", "DIR",
            "the resources folder (default: $TAVRIN_RESOURCES, else the app's own)", &Options::resources),
        row<Kind::InputFile>("--audio-in", "", "default|none|FILE",
            "the microphone, or a sound file played into it in real time", &Options::audioIn),
        row<Kind::OutputFile>("--audio-out", "", "default|none|FILE.wav",
            "the speakers, or a WAV file of what they play", &Options::audioOut),
        row<Kind::Flag>("--offscreen", "", "", "no window: the screen is drawn into memory", &Options::offscreen),
        row<Kind::Flag>("--virtual-time", "", "", "run on a manual clock, as fast as the work allows",
            &Options::virtualTime),
        row<Kind::WholeNumber>("--seed", "", "N", "the seed of the random choices (0 to 18446744073709551615)",
            &Options::seed),
        row<Kind::InputFile>("--script", "", "FILE",
            joined({"timed input, one event a line (a regular file of at most ", sizeInWords(Options::kLargestScript),
                ")"}),
            &Options::script),
        row<Kind::Seconds>("--quit-after", "", "SECONDS",
            joined({"quit as a user would after this long (0 to ", wholeNumber(Options::kLongestRun), ")"}),
            &Options::quitAfter),
        row<Kind::OutputFile>("--screenshot", "", "FILE.png", "the screen at quit", &Options::screenshot),
        row<Kind::Text>("--open-url", "", "URL", "launched by this address", &Options::openUrl),
        row<Kind::Flag>("--push-launch", "", "", "launched from a push notification", &Options::pushLaunch),
        row<Kind::HexBytes>("--push-token", "", "HEX",
            joined({"the device token a push registration hands the app (at most ",
                std::to_string(Options::kLongestPushToken), " bytes)"}),
            &Options::pushToken),
    };
    return rows;
}

const Options::Declaration* declarationOf(std::string_view argument)
{
    for (const Options::Declaration& d : table())
        if (argument == d.name || (!d.shortName.empty() && argument == d.shortName))
            return &d;
    return nullptr;
}

// The words of a value's name: "default|none|FILE" is default, none and FILE.
std::vector<std::string_view> words(std::string_view valueName)
{
    std::vector<std::string_view> out;
    for (size_t start = 0;;) {
        size_t bar = valueName.find('|', start);
        out.push_back(valueName.substr(start, bar - start));
        if (bar == std::string_view::npos)
            return out;
        start = bar + 1;
    }
}

// Whether a file option's value names a device ("default", "none") rather than a file.
bool namesDevice(const Options::Declaration& d, const std::string& value)
{
    std::vector<std::string_view> choices = words(d.value);
    return std::find(choices.begin(), choices.end() - 1, value) != choices.end() - 1;
}

bool isHexBytes(const std::string& text)
{
    if (text.empty() || text.size() % 2 != 0 || text.size() > 2 * Options::kLongestPushToken)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Takes `text` as the value of `d` into `options`; false when it cannot be, with what the value must be (for all but
// a choice, whose words are its value's name).
bool take(const Options::Declaration& d, const std::string& text, Options& options, std::string& mustBe)
{
    switch (d.kind) {
    case Kind::Flag:
        break;
    case Kind::Choice: {
        std::vector<std::string_view> choices = words(d.value);
        if (std::find(choices.begin(), choices.end(), text) == choices.end())
            return false;
        break;
    }
    case Kind::Seconds:
        if (auto seconds = parseDecimal(text); seconds && *seconds <= Options::kLongestRun) {
            options.*std::get<std::optional<double> Options::*>(d.field) = seconds;
            return true;
        }
        mustBe = joined({"a number of seconds from 0 to ", wholeNumber(Options::kLongestRun), " in decimal digits"});
        return false;
    case Kind::WholeNumber:
        if (auto number = parseWholeNumber(text)) {
            options.*std::get<std::optional<uint64_t> Options::*>(d.field) = number;
            return true;
        }
        mustBe = "a whole number from 0 to 18446744073709551615";
        return false;
    case Kind::HexBytes:
        if (!isHexBytes(text)) {
            mustBe = joined(
                {"hexadecimal bytes, two digits each, at most ", std::to_string(Options::kLongestPushToken)});
            return false;
        }
        break;
    case Kind::Text:
    case Kind::Folder:
    case Kind::InputFile:
    case Kind::OutputFile:
        break;
    }
    options.*std::get<std::string Options::*>(d.field) = text;
    return true;
}
} // namespace

std::span<const Options::Declaration> Options::declarations() { return table(); }

std::vector<Options::NamedFile> Options::files() const
{
    std::vector<NamedFile> out;
    for (const Declaration& d : table()) {
        if (d.kind != Kind::InputFile && d.kind != Kind::OutputFile)
            continue;
        const std::string& value = this->*std::get<std::string Options::*>(d.field);
        if (!value.empty() && !namesDevice(d, value))
            out.push_back({d.name, value, d.kind == Kind::OutputFile});
    }
    return out;
}

std::string Options::usage()
{
    std::string text = "usage: tavrin";
    const std::string indent(text.size(), ' ');
    size_t lineStart = 0;
    for (const Declaration& d : table()) {
        if (d.name == "--help")
            continue;
        std::string item = joined({"[", d.name, d.value.empty() ? "" : " ", d.value, "]"});
        if (text.size() - lineStart + 1 + item.size() > kUsageWidth) {
            text += "\n";
            lineStart = text.size();
            text += indent;
        }
        text += joined({" ", item});
    }
    text += "\n\n";
    size_t column = 0;
    for (const Declaration& d : table())
        column = std::max(column, d.name.size() + d.shortName.size() + d.value.size() + 4);
    for (const Declaration& d : table()) {
        std::string left = joined(
            {"  ", d.name, d.shortName.empty() ? "" : ", ", d.shortName, d.value.empty() ? "" : " ", d.value});
        left.resize(std::max(column, left.size()) + 2, ' ');
        text += joined({left, d.help, "\n"});
    }
    return text;
}

std::optional<Options> Options::parse(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Declaration* d = declarationOf(a);
        if (!d) {
            error = "unknown option " + quoted(a, kQuotedArgument);
            return std::nullopt;
        }
        if (d->kind == Kind::Flag) {
            o.*std::get<bool Options::*>(d->field) = true;
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "option " + a + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (declarationOf(value)) {
            error = "option " + a + " needs a value, not the option " + value;
            return std::nullopt;
        }
        std::string mustBe;
        if (!take(*d, value, o, mustBe)) {
            // A choice is named by its option: "unknown device 'x'".
            error = d->kind == Kind::Choice ? "unknown " + std::string(d->name.substr(2)) + " "
                                            : std::string(d->name) + " takes " + mustBe + ", not ";
            error += quoted(value, kQuotedArgument);
            return std::nullopt;
        }
    }
    return o;
}

const Options& Options::current() { return g_current; }
void Options::setCurrent(const Options& options) { g_current = options; }

} // namespace platform

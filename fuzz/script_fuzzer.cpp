// Any text as a --script file: the parser answers commands or names the first bad line in an error that shows
// nothing unprintable, and every command it answers can be scheduled and played: times and a drag's duration from
// 0 to a day, finite points, a file or text where one is needed. Run on seeds/script.

#include "Platform/Foundation/Printable.h"
#include "Platform/UI/ScriptDriver.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool finite(const platform::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool playable(const platform::ScriptDriver::Command& c)
{
    using Kind = platform::ScriptDriver::Command::Kind;
    if (!std::isfinite(c.at) || c.at < 0 || c.at > 86400 || c.line <= 0)
        return false;
    switch (c.kind) {
    case Kind::Tap:
        return finite(c.from);
    case Kind::Drag:
        return finite(c.from) && finite(c.to) && c.duration >= 0 && c.duration <= 86400;
    case Kind::Scroll:
        return finite(c.from) && std::isfinite(c.steps);
    case Kind::Screenshot:
    case Kind::Texts:
        return !c.file.empty();
    case Kind::Type:
        return !c.text.empty();
    case Kind::Key:
    case Kind::MemoryWarning:
    case Kind::Quit:
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto commands = platform::ScriptDriver::parse(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!commands) {
        if (error.rfind("line ", 0) != 0 || platform::printable(error) != error)
            std::abort();
        return 0;
    }
    int previousLine = 0;
    for (const auto& c : *commands) {
        if (!playable(c) || c.line <= previousLine)
            std::abort();
        previousLine = c.line;
    }
    return 0;
}

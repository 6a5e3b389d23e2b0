// Any command line (the input's pieces between NUL bytes, one argument each): the parser answers options or an
// error of one line that shows nothing unprintable and quotes little, and the options it answers mean one thing:
// --quit-after seconds from 0 to a day. Run on seeds/options.

#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Printable.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos)
            end = input.size();
        args.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::string error;
    auto options = platform::Options::parse(args, error);
    if (!options) {
        // At most 200 characters of an argument, each at most 4 ill-formed bytes shown as U+FFFD.
        if (error.empty() || error.size() > 3000 || platform::printable(error) != error)
            std::abort();
        return 0;
    }
    if (options->quitAfter && !(*options->quitAfter >= 0 && *options->quitAfter <= 86400))
        std::abort();
    return 0;
}

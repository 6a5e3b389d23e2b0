#pragma once

#include <string_view>

namespace platform {

// The person who started the app, reached through the standard streams the process started with. The launch
// silences them, so main takes standard error over first: the few lines meant for that person (why a start was
// refused, an output that was not written) go to the kept copy, each starting "tavrin: " and shown printable, and
// nothing else reaches the terminal. Standard output carries only what a start that ends before the launch prints.
class Terminal {
public:
    // Keeps a close-on-exec copy of standard error for say() and points standard error itself at /dev/null, so
    // that neither the log's copy of its lines nor a library's chatter reaches the terminal. Once, from main, after
    // openClosedStandardDescriptors: standard error is open.
    static void takeStandardError();
    // "tavrin: MESSAGE" as one line on the kept standard error (on standard error while none is kept). Any thread.
    static void say(std::string_view message);
    // "tavrin: MESSAGE" as one line on standard output: what a start that ends at once did (it handed over). False
    // when it could not be written whole.
    static bool answer(std::string_view message);
    // `text` as it is on standard output (the help); false when it could not be written whole.
    static bool print(std::string_view text);
};

} // namespace platform

#pragma once

#include <string_view>

namespace platform {

// The person who started the app, reached through the standard error the process started with. The launch
// silences the standard streams, so main takes standard error over first: the few lines meant for that person
// (why a start was refused, an output that was not written) go to the kept copy, each starting "tavrin: " and
// shown printable, and nothing else reaches the terminal.
class Terminal {
public:
    // Keeps a close-on-exec copy of standard error for say() and points standard error itself at /dev/null, so
    // that neither the log's copy of its lines nor a library's chatter reaches the terminal. Once, from main.
    static void takeStandardError();
    // "tavrin: MESSAGE" as one line on the kept standard error (on standard error while none is kept). Any thread.
    static void say(std::string_view message);
};

} // namespace platform

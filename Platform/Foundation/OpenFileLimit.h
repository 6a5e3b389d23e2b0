#pragma once

#include <cstdint>

namespace platform {

// How many files this process may have open at once (`ulimit -n`), after a soft limit below `most` has been raised
// toward the hard limit, to no more than `most`; a limit at or above `most` is kept. Unlimited is UINT64_MAX. The
// programs the app starts inherit the limit, and some of them still wait on their files with select(), which takes
// no descriptor from 1024 on: that is as far as the app raises it.
uint64_t raiseOpenFileLimit(uint64_t most);

} // namespace platform

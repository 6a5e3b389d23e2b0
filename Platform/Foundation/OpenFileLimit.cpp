#include "Platform/Foundation/OpenFileLimit.h"

#include <algorithm>
#include <sys/resource.h>

namespace platform {

uint64_t raiseOpenFileLimit(uint64_t most)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return UINT64_MAX;
    if (limit.rlim_cur == RLIM_INFINITY)
        return UINT64_MAX;
    if (limit.rlim_cur < most) {
        const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t(most) : std::min(limit.rlim_max, rlim_t(most));
        const rlimit raised{wanted, limit.rlim_max};
        if (wanted > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit.rlim_cur = wanted;
    }
    return limit.rlim_cur;
}

} // namespace platform

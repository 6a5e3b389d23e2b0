#pragma once

#include <string>

namespace platform {

// Facts about the machine the app runs on.
class SystemInfo {
public:
    // The hardware name reported by the kernel ("x86_64", "aarch64"); empty when it reports none.
    static std::string machineName();
};

} // namespace platform

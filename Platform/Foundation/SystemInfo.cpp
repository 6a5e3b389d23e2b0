#include "Platform/Foundation/SystemInfo.h"

#include <sys/utsname.h>

namespace platform {

std::string SystemInfo::machineName()
{
    struct utsname names { };
    if (::uname(&names) != 0)
        return "";
    return names.machine;
}

} // namespace platform

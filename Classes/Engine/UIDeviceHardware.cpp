#include "Classes/Engine/UIDeviceHardware.h"

#include "Platform/Foundation/SystemInfo.h"

#include <utility>

std::string UIDeviceHardware::platform()
{
    std::string name = platform::SystemInfo::machineName();
    return name.empty() ? "f" : name;
}

int32_t UIDeviceHardware::platformString() { return platformString(platform()); }

int32_t UIDeviceHardware::platformString(const std::string& machineName)
{
    static const std::pair<const char*, int32_t> kModels[] = {
        {"iPhone1,1", 1},
        {"iPhone1,2", 2},
        {"iPhone2,1", 3},
        {"iPhone3,1", 4},
        {"iPod1,1", 5},
        {"iPod2,1", 6},
        {"iPod3,1", 7},
        {"iPod4,1", 8},
        {"i386", 9},
    };
    for (const auto& [name, code] : kModels)
        if (machineName == name)
            return code;
    return 0;
}

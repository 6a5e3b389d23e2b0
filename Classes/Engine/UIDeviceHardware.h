#pragma once

#include <cstdint>
#include <string>

// The device model the app runs on.
class UIDeviceHardware {
public:
    // The machine name of the system; "f" when it reports none.
    static std::string platform();
    // The model code of this machine: 1 to 9 for the handsets the app knows, 0 for any other machine.
    static int32_t platformString();
    // The model code of a given machine name.
    static int32_t platformString(const std::string& machineName);
};

#pragma once

// The kind of device a test runs as: the options' device and the main screen agree. The shared test main puts
// the tablet, the default, back after each test.

#include "Platform/Foundation/Options.h"
#include "Platform/UI/Screen.h"

#include <string>

inline bool useDevice(const std::string& device)
{
    platform::Options options = platform::Options::current();
    options.device = device;
    platform::Options::setCurrent(options);
    return platform::Screen::configure(device);
}

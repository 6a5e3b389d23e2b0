#pragma once

// The store's screens and pictures differ by kind of screen; these run the code under test as on one kind,
// with the app's generated bundle.

#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Screen.h"

#include <gtest/gtest.h>

#include <string>

// The options' device and the main screen become `device`; no picture cached for another kind stays.
inline void useStoreDevice(const std::string& device)
{
    platform::Options options = platform::Options::current();
    options.device = device;
    platform::Options::setCurrent(options);
    platform::Screen::configure(device);
    platform::Image::clearNamedCache();
}

// The bundle's resources for the length of a test, which ends back on a tablet.
class StoreBundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousResources = platform::Paths::resources();
        platform::Paths::setResources(TAVRIN_RESOURCES);
    }
    void TearDown() override
    {
        useStoreDevice("tablet");
        platform::Paths::setResources(previousResources);
    }
    static void use(const std::string& device) { useStoreDevice(device); }

    std::string previousResources;
};

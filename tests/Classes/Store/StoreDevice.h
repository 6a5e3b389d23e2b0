#pragma once

// The store's screens and pictures differ by kind of screen; these run the code under test as on one kind,
// with the app's generated bundle.

#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Screen.h"
#include "Support/Device.h"

#include <gtest/gtest.h>

#include <string>

// The options' device and the main screen become `device`; no picture cached for another kind stays.
inline void useStoreDevice(const std::string& device)
{
    useDevice(device);
    platform::Image::clearNamedCache();
}

// The bundle's resources for the length of a test (the test main puts the tablet back after it).
class StoreBundleTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Paths::setResources(TAVRIN_RESOURCES); }
    static void use(const std::string& device) { useStoreDevice(device); }
};

#pragma once

#include "Platform/Audio/AudioEngine.h"
#include "Platform/Audio/FakeAudioDevice.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>

// Every audio test runs on the manual clock with the fake devices, driven by the main run loop.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useManual();
        fake = &platform::AudioEngine::shared().installFakeDevice();
    }
    void TearDown() override { platform::RunLoop::main().runPending(); }
    static std::string fixture(const std::string& name) { return std::string(TEST_SOURCE_DIR) + "/fixtures/" + name; }
    platform::RunLoop& loop() { return platform::RunLoop::main(); }

    platform::FakeAudioDevice* fake = nullptr;
};

#pragma once

// Gives a whole test binary a home of its own, so that log lines and saved files never touch the user's.
// One source file per test folder registers it: `TAVRIN_TEST_BINARY_HOME("audio-tests");`.

#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class BinaryHome : public ::testing::Environment {
public:
    explicit BinaryHome(std::string name) : m_name(std::move(name)) { }
    void SetUp() override { m_home = std::make_unique<TemporaryHome>(m_name); }
    void TearDown() override { m_home.reset(); }

private:
    std::string m_name;
    std::unique_ptr<TemporaryHome> m_home;
};

#define TAVRIN_TEST_BINARY_HOME(name) \
    namespace { \
    const auto* g_binaryHome = ::testing::AddGlobalTestEnvironment(new BinaryHome(name)); \
    }

// Gives this test binary a home of its own, so that log lines and saved files never touch the user's.
#include "Support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ScenesTestHome : public ::testing::Environment {
public:
    void SetUp() override { m_home = std::make_unique<TemporaryHome>("scenes-tests"); }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<TemporaryHome> m_home;
};

const auto* g_home = ::testing::AddGlobalTestEnvironment(new ScenesTestHome);

} // namespace

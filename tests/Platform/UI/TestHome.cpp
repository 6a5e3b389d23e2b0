// Gives the whole test binary a home of its own, so that log lines never touch the user's.
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-ui-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        platform::Paths::setHome(m_path);
        platform::resetLog();
    }
    void TearDown() override
    {
        platform::resetLog();
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }

private:
    std::string m_path;
};

const auto* g_home = ::testing::AddGlobalTestEnvironment(new TestHome);

} // namespace

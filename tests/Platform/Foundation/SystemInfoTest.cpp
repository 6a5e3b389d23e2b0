#include "Platform/Foundation/SystemInfo.h"
#include "Platform/Foundation/Digest.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfoTest, MachineNameIsReported) { EXPECT_FALSE(platform::SystemInfo::machineName().empty()); }

TEST(DigestTest, Sha1OfKnownVectors)
{
    auto abc = platform::Digest::sha1("abc");
    EXPECT_EQ(abc[0], 0xa9);
    EXPECT_EQ(abc[19], 0x9d);
}

} // namespace

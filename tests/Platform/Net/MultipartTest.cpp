/*
 * Checks that multipartBoundary returns 32 lowercase hexadecimal digits, a new value on each call,
 * and that it draws again whenever a candidate appears inside any part. An injected generator lets
 * the test choose each draw and count how many were taken.
 */
#include "Platform/Net/Multipart.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using platform::multipartBoundary;

// 32 hexadecimal digits, new for every body.
TEST(MultipartTest, EachBodyHasARandomBoundaryOfItsOwn)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string boundary = multipartBoundary({"a part"});
        ASSERT_EQ(boundary.size(), 32u);
        EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef"), std::string::npos) << boundary;
        seen.insert(boundary);
    }
    // 100 calls must give 100 distinct boundaries, so a single repeat fails the test.
    EXPECT_EQ(seen.size(), 100u);
}

// A candidate that any part holds is drawn again.
TEST(MultipartTest, ABoundaryThatAPartHoldsIsNeverUsed)
{
    std::vector<std::string> candidates{"0123abcd", "feed", "c0ffee99"};
    size_t drawn = 0;
    // The first candidate is inside the first part and the second is inside the third part, so
    // both are rejected. The empty part holds neither. "c0ffee99" is in no part, so it is used on
    // the third draw.
    std::string boundary = multipartBoundary({"text 0123abcd", "", "\xfe\xed and feed"},
        [&] { return candidates.at(drawn++); });
    EXPECT_EQ(boundary, "c0ffee99");
    EXPECT_EQ(drawn, 3u);
}

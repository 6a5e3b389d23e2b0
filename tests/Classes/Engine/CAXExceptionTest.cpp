#include "Classes/Engine/CAXException.h"
#include "Classes/Engine/CAX4CCString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CAX4CCStringTest, StatusTexts)
{
    struct Row {
        int32_t status;
        const char* text;
    };
    const Row rows[] = {
        {int32_t(0x666D743F), "'fmt?'"}, {int32_t(0x696F2120), "'io! '"}, {-50, "-50"}, {0, "0"}, {199999, "199999"},
        {-199999, "-199999"}, {200000, "0x30d40"}, {-200000, "0xfffcf2c0"},
        {int32_t(0x7F414243), "0x7f414243"}, // one byte not printable
    };
    for (const Row& r : rows)
        EXPECT_STREQ(CAX4CCString(r.status).get(), r.text) << r.status;
}

TEST(CAXExceptionTest, KeepsAtMost255CharactersOfTheOperation)
{
    std::string longText(300, 'x');
    longText[254] = 'y';
    CAXException e(longText.c_str(), -50);
    EXPECT_EQ(std::string(e.operation()), longText.substr(0, 255));
    EXPECT_EQ(e.status(), -50);
    EXPECT_STREQ(CAXException("AudioQueueStart failed", 1).operation(), "AudioQueueStart failed");
    EXPECT_THROW(XThrowIfError(-50, "x"), CAXException);
    EXPECT_NO_THROW(XThrowIfError(0, "x"));
}

} // namespace

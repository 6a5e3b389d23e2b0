#include "Platform/Foundation/TimeZone.h"
#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets TZ for one test and restores it after.
class ZoneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        hadZone = tz != nullptr;
        oldZone = tz ? tz : "";
    }
    void TearDown() override
    {
        if (hadZone)
            setenv("TZ", oldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static double referenceDate(int year, int month, int day)
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = 12;
        return double(timegm(&tm)) - 978307200.0; // 2001-01-01 00:00 UTC
    }
    bool hadZone = false;
    std::string oldZone;
};

TEST_F(ZoneFixture, NameOffsetAndDaylightSaving)
{
    struct Case {
        const char* tz;
        int month;
        const char* name;
        long gmt;
        long dst;
    } cases[] = {
        {"Europe/Berlin", 7, "Europe/Berlin", 7200, 3600},
        {"Europe/Berlin", 1, "Europe/Berlin", 3600, 0},
        {"America/New_York", 7, "America/New_York", -14400, 3600},
        {"Asia/Kolkata", 7, "Asia/Kolkata", 19800, 0},
        {":Europe/Istanbul", 7, "Europe/Istanbul", 10800, 0},
        {"/usr/share/zoneinfo/Europe/Berlin", 7, "Europe/Berlin", 7200, 3600},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        platform::TimeZone zone = platform::TimeZone::local(referenceDate(2023, c.month, 15));
        EXPECT_EQ(zone.name, c.name) << c.tz;
        EXPECT_EQ(zone.secondsFromGMT, c.gmt) << c.tz;
        EXPECT_EQ(zone.daylightSavingTimeOffset, c.dst) << c.tz;
    }
}

} // namespace

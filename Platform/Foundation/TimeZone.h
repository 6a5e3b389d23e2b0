#pragma once

#include <string>

namespace platform {

// The local time zone as the C library sees it (TZ, else /etc/localtime).
struct TimeZone {
    // The zone's name ("Europe/Istanbul"); "UTC" when none can be found.
    std::string name;
    // Seconds east of Greenwich at that moment, daylight saving included.
    long secondsFromGMT = 0;
    // Seconds daylight saving adds at that moment; 0 outside it.
    long daylightSavingTimeOffset = 0;

    // The zone at `date` (seconds since the reference date); at the present moment when negative.
    static TimeZone local(double date = -1);
};

} // namespace platform

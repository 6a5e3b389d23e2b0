#include "Platform/Foundation/TimeZone.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace platform {

namespace {

bool isZoneName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+'))
            return false;
    return true;
}

std::string zoneName()
{
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        // A path into the zone database names its zone by what follows "zoneinfo/".
        if (auto at = name.find("zoneinfo/"); at != std::string::npos)
            name = name.substr(at + 9);
        if (isZoneName(name))
            return name;
    }
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        std::string path = target.string();
        if (auto at = path.find("zoneinfo/"); at != std::string::npos && isZoneName(path.substr(at + 9)))
            return path.substr(at + 9);
    }
    if (auto text = Files::readText("/etc/timezone")) {
        std::string name = *text;
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
            name.pop_back();
        if (isZoneName(name))
            return name;
    }
    return "UTC";
}

bool localAt(time_t when, std::tm& out) { return ::localtime_r(&when, &out) != nullptr; }

} // namespace

TimeZone TimeZone::local(double date)
{
    ::tzset();
    TimeZone zone;
    zone.name = zoneName();
    double unixTime = (date < 0 ? Clock::now() : date) + Clock::kReferenceDateOffset;
    time_t when = static_cast<time_t>(std::floor(unixTime));
    std::tm now{};
    if (!localAt(when, now))
        return zone;
    zone.secondsFromGMT = now.tm_gmtoff;
    if (now.tm_isdst > 0) {
        // The standard offset is the one of a moment of that year without daylight saving.
        for (int month = 0; month < 12; ++month) {
            std::tm probe{};
            probe.tm_year = now.tm_year;
            probe.tm_mon = month;
            probe.tm_mday = 15;
            probe.tm_hour = 12;
            probe.tm_isdst = -1;
            time_t t = ::mktime(&probe);
            std::tm check{};
            if (t != time_t(-1) && localAt(t, check) && check.tm_isdst == 0) {
                zone.daylightSavingTimeOffset = now.tm_gmtoff - check.tm_gmtoff;
                break;
            }
        }
    }
    return zone;
}

} // namespace platform

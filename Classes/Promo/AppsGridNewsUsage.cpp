// Foreground time reported with the grid requests, and the push token's registration.
#include "Classes/Promo/AppsGridItem.h"
#include "Classes/Promo/AppsGridNews.h"

#include "Classes/Engine/LocalizationLib.h"
#include "Classes/Engine/NSData_HexAdditions.h"
#include "Classes/Engine/UIDeviceHardware.h"
#include "Classes/Promo/AsyncHttpRequest.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/DeviceIdentity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- Usage time
//
// The count not yet confirmed by the server is usageTimePrevious + usageTimeCurrent. Each grid request
// reports the part of it that no request under way has reported yet, and only a success takes exactly
// what it reported off the count, so no second is lost to a failure or counted twice by overlapping
// requests.

void AppsGridNews::loadUsageTimeData()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Negative stored values are read as 0. The start mark is set here, so time before loading is
    // not counted.
    m_usageTimeCurrent = double(std::max<int64_t>(0, defaults.integerForKey(kUsageTimeCurrentKey)));
    m_usageTimePrevious = double(std::max<int64_t>(0, defaults.integerForKey(kUsageTimePreviousKey)));
    m_usageTimeStartTime = platform::Clock::now();
}

// Example: with the mark at 100 and now at 130, 30 is added and the mark moves to 130, so the next
// call counts only the time from 130 on.
void AppsGridNews::updateUsageTime(bool save)
{
    double now = platform::Clock::now();
    // A wall clock set back gives no negative time.
    m_usageTimeCurrent += std::max(0.0, now - m_usageTimeStartTime);
    m_usageTimeStartTime = now;
    if (save)
        saveUsageTimeData();
}

void AppsGridNews::resetUsageTimeStartTime() { m_usageTimeStartTime = platform::Clock::now(); }

void AppsGridNews::saveUsageTimeData()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Stored as whole seconds, truncated, so 12.7 is saved as 12.
    defaults.setInteger(int64_t(m_usageTimeCurrent), kUsageTimeCurrentKey);
    defaults.setInteger(int64_t(m_usageTimePrevious), kUsageTimePreviousKey);
    defaults.synchronize();
}

// Only the current part is cleared; the previous part still awaits confirmation.
void AppsGridNews::resetUsageTimeData()
{
    m_usageTimeCurrent = 0;
    resetUsageTimeStartTime();
    saveUsageTimeData();
}

// Example: previous 50, current 20 and one request under way with 40 give 30. This only computes
// the amount and adds no entry to m_usageTimeInFlight.
int64_t AppsGridNews::getUserUsageTimeForUrl()
{
    updateUsageTime(false);
    int64_t reported = 0;
    for (const auto& [id, seconds] : m_usageTimeInFlight)
        reported += seconds;
    double unreported = m_usageTimePrevious + m_usageTimeCurrent - double(reported);
    return unreported > 0 ? int64_t(unreported) : 0;
}

void AppsGridNews::usageTimeGridUpdateFailure(int32_t requestId)
{
    // What it reported is unreported again and goes with the next request.
    m_usageTimeInFlight.erase(requestId);
    // When nothing is held in previous, the current count moves there and current restarts at 0,
    // so the total is unchanged. For example, current 30 becomes previous 30 and current 0, then
    // it is saved.
    if (m_usageTimePrevious == 0) {
        updateUsageTime(false);
        m_usageTimePrevious = m_usageTimeCurrent;
        resetUsageTimeData();
    }
}

// Example: previous 50, current 20 and a confirmed 60. Previous gives its 50 and drops to 0, and
// current gives the other 10, leaving 10. An unknown id confirms 0, so the call only folds in the
// elapsed time and saves.
void AppsGridNews::usageTimeGridUpdateSuccess(int32_t requestId)
{
    auto it = m_usageTimeInFlight.find(requestId);
    double delivered = it == m_usageTimeInFlight.end() ? 0.0 : double(it->second);
    if (it != m_usageTimeInFlight.end())
        m_usageTimeInFlight.erase(it);
    updateUsageTime(false);
    double fromPrevious = std::min(m_usageTimePrevious, delivered);
    m_usageTimePrevious -= fromPrevious;
    m_usageTimeCurrent = std::max(0.0, m_usageTimeCurrent - (delivered - fromPrevious));
    saveUsageTimeData();
}

// ---- Push registration

void AppsGridNews::registerForPushWithProvider(const std::vector<uint8_t>& token)
{
    // The token is kept as hex. The time is written only by a successful registration, so after a
    // failure the next call sends again.
    m_pushDeviceToken = NSData_HexAdditions::stringWithHexBytes(token);
    double last = platform::UserDefaults::standard().doubleForKey(kLastPushRegistrationKey);
    if (platform::Clock::now() - last > kPushRegistrationInterval)
        sendPushProviderDeviceToken(token);
}

QzURLUtils::Parameters AppsGridNews::genericPushParameters(const std::vector<uint8_t>& token) const
{
    platform::TimeZone zone = platform::TimeZone::local();
    return {
        {"appname", AppsGridItem::getAppURLScheme().value_or("")},
        {"v", AppsGridItem::getAppVersion()},
        {"model", UIDeviceHardware::platform()},
        {"did", platform::DeviceIdentity::uniqueIdentifier()},
        {"os", platform::DeviceIdentity::systemVersion()},
        {"lc", LocalizationLib::getUserLanguageSetting()},
        // Escaped once here and once more by the query builder, as the server reads it.
        {"tz", urlEncode(zone.name)},
        {"tzo", std::to_string(zone.secondsFromGMT - zone.daylightSavingTimeOffset)},
        {"pt", NSData_HexAdditions::stringWithHexBytes(token)},
    };
}

std::optional<std::string> AppsGridNews::getPushNotificationsURL(const std::vector<uint8_t>& token) const
{
    // With no "pnp" address in the configuration, there is no URL and nothing is sent.
    if (!m_pushNotificationsURL)
        return std::nullopt;
    return QzURLUtils::urlStringWithParameters(*m_pushNotificationsURL, genericPushParameters(token));
}

void AppsGridNews::sendPushProviderDeviceToken(const std::vector<uint8_t>& token)
{
    std::optional<std::string> url = getPushNotificationsURL(token);
    if (!url)
        return;
    std::shared_ptr<AsyncHttpRequest> request = AsyncHttpRequest::initWithStringURL(*url);
    std::weak_ptr<AppsGridNews> weak = weak_from_this();
    request->setCallback([weak](AsyncHttpRequest& reply) {
        if (std::shared_ptr<AppsGridNews> self = weak.lock())
            self->sendPushProviderDeviceTokenCallback(reply);
    });
    request->sendRequest();
}

void AppsGridNews::sendPushProviderDeviceTokenCallback(AsyncHttpRequest& request)
{
    if (!request.isHTTPSuccess()) {
        platform::log("AppsGridNews: the push registration failed: %s",
            request.httpStatus() > 0 ? ("HTTP status " + std::to_string(request.httpStatus())).c_str()
                                     : request.getErrorString().c_str());
        return;
    }
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setDouble(platform::Clock::now(), kLastPushRegistrationKey);
    defaults.synchronize();
}

std::string AppsGridNews::getTimeZoneInfoParams()
{
    platform::TimeZone zone = platform::TimeZone::local();
    // The same standard offset in milliseconds, for example 3600 seconds becomes 3600000.
    long offsetMs = (zone.secondsFromGMT - zone.daylightSavingTimeOffset) * 1000;
    return "timeZoneId=" + urlEncode(zone.name) + "&timeZoneOffset=" + std::to_string(offsetMs);
}

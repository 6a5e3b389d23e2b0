/*
 * Registers an uploaded video's watch address with the content server through a PUT. The request
 * is authorised with a credential from the settings and retried once on a server error. done runs
 * when the chain of attempts ends, or at once when nothing can be sent.
 */
#include "Classes/Sharing/VideoRegistration.h"

#include "Classes/Engine/NSStringNetwork.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Net/AsyncHttpClient.h"
#include "Platform/Services/DeviceIdentity.h"

#include <memory>

std::optional<std::string> VideoRegistration::address(const std::string& watchUrl, const std::string& deviceId)
{
    auto base = AppsGridNews::contentServerURL();
    // With no content server address there is no URL, and registerVideo then sends nothing.
    if (!base)
        return std::nullopt;
    return *base + "/rest/v1/chumly/" + kProductName + "/?videoUrl=" + NSStringNetwork::URL_UTF8EncodedString(watchUrl)
        + "&deviceId=" + NSStringNetwork::URL_UTF8EncodedString(deviceId);
}

void VideoRegistration::registerVideo(const std::string& watchUrl, std::function<void()> done,
    platform::AsyncHttpClient* http)
{
    auto finish = [done] {
        if (done)
            done();
    };
    std::string credential = platform::Settings::shared().string(kCredentialSetting);
    auto url = address(watchUrl, platform::DeviceIdentity::uniqueIdentifier());
    // If either the URL or the credential is missing, nothing is sent, but done still runs.
    if (!url || credential.empty()) {
        platform::log(
            "VideoRegistration: no content server or no credential in the settings; the video is not registered\n");
        return finish();
    }
    platform::HttpRequest put;
    put.url = *url;
    put.method = "PUT";
    put.timeout = kTimeout;
    put.headers = {{"Authorization", "Basic " + credential}};
    platform::AsyncHttpClient& client = http ? *http : platform::AsyncHttpClient::shared();
    auto send = std::make_shared<std::function<void(int)>>();
    // The function holds itself only while an attempt is under way.
    *send = [&client, put, finish, send = std::weak_ptr(send)](int attempt) {
        auto self = send.lock();
        // If start returns false, the chain ends at once with finish.
        if (!client.start(put, [self, attempt, finish](platform::HttpResponse response) {
                // Only the first attempt retries, and only on status 500 or above; a second 5xx
                // falls through to the log and to finish.
                if (attempt == 1 && response.status >= 500)
                    return (*self)(2);
                if (!response.isSuccess())
                    platform::log("VideoRegistration: the content server answered %d\n", response.status);
                finish();
            }))
            finish();
    };
    (*send)(1);
}

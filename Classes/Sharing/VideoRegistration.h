#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {
class AsyncHttpClient;
}

// Tells the content server of a video uploaded to the video site: a PUT with the watch address and the
// device's identifier, signed with the Basic credential of the settings, sent once more when the server
// answers 500 or above. Nobody hears of its failure.
class VideoRegistration {
public:
    static constexpr const char* kCredentialSetting = "contentServerCredential";
    static constexpr const char* kProductName = "Tavrin";
    static constexpr double kTimeout = 30;

    // The registration's address; none without the content server's host.
    static std::optional<std::string> address(const std::string& watchUrl, const std::string& deviceId);
    // Sends it; `done` runs after the last answer (or at once when nothing could be sent).
    static void registerVideo(const std::string& watchUrl, std::function<void()> done = nullptr,
        platform::AsyncHttpClient* http = nullptr);
};

#pragma once

#include "Platform/Services/ServiceError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The video to publish and what the site shows with it.
struct VideoUploadRequest {
    std::string title;
    std::string description;
    std::string category;
    std::string keywords; // comma-separated
    bool isPrivate = false;
    std::string videoPath;
    std::string mimeType; // empty: from the file name
    std::string slug; // the file name the site is told
};

// The site's record of an uploaded video: its own address and its links, in the reply's order.
struct VideoEntry {
    std::string selfUrl;
    std::vector<std::string> links;
};

// The video site's upload service, as the share screen uses it. Reports on the main loop.
class VideoUploadService {
public:
    using Progress = std::function<void(uint64_t delivered, uint64_t total)>;
    using Finish = std::function<void(std::optional<VideoEntry> entry, std::optional<ServiceError> error)>;

    virtual ~VideoUploadService() = default;

    // The client's switches: keep dated replies to ask only for what changed since, follow a feed's link to
    // its next page, and send an exchange that failed for a passing reason again.
    virtual void setShouldCacheDatedData(bool cache) = 0;
    virtual void setServiceShouldFollowNextLinks(bool follow) = 0;
    virtual void setIsServiceRetryEnabled(bool retry) = 0;

    // Whether the settings name a service to upload to; an upload without one fails at once.
    virtual bool isSetUp() const { return true; }
    // The account the next upload signs in with; none when either part is empty.
    virtual void setCredentials(const std::string& user, const std::string& password) = 0;
    virtual void setDeveloperKey(const std::string& key) = 0;
    // Starts the upload; answers its ticket. Exactly one finish report follows, unless it is cancelled.
    virtual uint64_t uploadVideo(const VideoUploadRequest& request, Progress progress, Finish finish) = 0;
    // Ends the upload without a finish report.
    virtual void cancel(uint64_t ticket) = 0;
    // The entry's text at its own address; none when it cannot be read.
    virtual void fetchEntryText(const std::string& url, double timeout,
        std::function<void(std::optional<std::string> text)> completion)
        = 0;
};

} // namespace platform

#pragma once

#include "Platform/Net/HttpRequest.h"
#include "Platform/Net/HttpResponse.h"
#include "Platform/Services/VideoUploadService.h"

#include <map>
#include <memory>

namespace platform {

class AsyncHttpClient;

// The video site's upload service over HTTP. An upload signs in with the account (a form POST to the
// sign-in address; the reply's "Auth=" line is the token), then sends the metadata and the whole file as
// one multipart request with the token, the developer key and the file name. The addresses are settings;
// without them nothing is sent and the upload fails at once. The password and the token go to no log.
// With retry on, an exchange that got no answer, or the answer 408, 502, 503 or 504, is sent again after
// 1 s, 2 s and 4 s (on the main loop's clock) before its failure counts. Only retry has any effect here:
// nothing this client reads is dated or paged.
class VideoServiceClient : public VideoUploadService {
public:
    static constexpr const char* kLoginUrlSetting = "videoServiceLoginURL";
    static constexpr const char* kUploadUrlSetting = "videoServiceUploadURL";
    static constexpr const char* kDomain = "videoService";
    // Codes of failures the client itself reports.
    static constexpr int kNotConfiguredCode = -10;
    static constexpr int kFileUnreadableCode = -11;
    static constexpr int kBadReplyCode = -12;
    // Sends of one exchange after its first; the first wait, doubled before each next one.
    static constexpr int kRetryLimit = 3;
    static constexpr double kFirstRetryDelay = 1.0;

    // Reports on `http`'s loop; AsyncHttpClient::shared() by default.
    explicit VideoServiceClient(AsyncHttpClient* http = nullptr);
    // The message of an upload without a service to upload to.
    static constexpr const char* kNotSetUpMessage = "The video service is not set up.";
    // Both addresses are set: the form always names a user, who signs in first.
    bool isSetUp() const override;
    ~VideoServiceClient() override;

    void setCredentials(const std::string& user, const std::string& password) override;
    void setDeveloperKey(const std::string& key) override { m_developerKey = key; }
    void setShouldCacheDatedData(bool cache) override { m_cacheDatedData = cache; }
    void setServiceShouldFollowNextLinks(bool follow) override { m_followNextLinks = follow; }
    void setIsServiceRetryEnabled(bool retry) override { m_retryEnabled = retry; }
    bool shouldCacheDatedData() const { return m_cacheDatedData; }
    bool serviceShouldFollowNextLinks() const { return m_followNextLinks; }
    bool isServiceRetryEnabled() const { return m_retryEnabled; }
    uint64_t uploadVideo(const VideoUploadRequest& request, Progress progress, Finish finish) override;
    void cancel(uint64_t ticket) override;
    void fetchEntryText(const std::string& url, double timeout,
        std::function<void(std::optional<std::string> text)> completion) override;

    bool hasCredentials() const { return !m_user.empty(); }
    // The MIME type a file name suggests; "video/mp4" when it cannot tell.
    static std::string mimeTypeForPath(const std::string& path);
    // The upload's body: the metadata as an XML entry, then the file's bytes.
    static std::string multipartBody(const VideoUploadRequest& request, const std::string& data,
        const std::string& mimeType, const std::string& boundary);
    // Whether a failed exchange may succeed when sent again: no answer, or a server that is busy or timed out.
    static bool isRetryable(const HttpResponse& response);

private:
    struct Upload;
    using Done = std::function<void(HttpResponse)>;
    void send(const std::shared_ptr<Upload>& upload, const std::string& token);
    void fail(uint64_t ticket, ServiceError error);
    // Starts the exchange, sent again while it fails retryably and retry is on; `done` gets the last answer.
    // Answers its key, or 0 with `error` set when it cannot start (then `done` never runs).
    uint64_t startExchange(std::shared_ptr<const HttpRequest> request, Done done, std::string* error);
    // Sends the exchange for the `attempt`th time (0: the first); false with `error` when it cannot start.
    bool launch(uint64_t key, std::shared_ptr<const HttpRequest> request, Done done, int attempt, std::string* error);
    // Sends it again after the wait for that attempt.
    void retryLater(uint64_t key, std::shared_ptr<const HttpRequest> request, Done done, int attempt);
    // Ends the exchange, or its wait for the next send, without its `done`.
    void cancelExchange(uint64_t key);

    AsyncHttpClient& m_http;
    std::string m_user;
    std::string m_password;
    std::string m_developerKey;
    bool m_cacheDatedData = false;
    bool m_followNextLinks = false;
    bool m_retryEnabled = false;
    uint64_t m_nextTicket = 1;
    std::map<uint64_t, std::shared_ptr<Upload>> m_uploads;
    uint64_t m_nextExchange = 1;
    // Exchanges under way or waiting to be sent again: key -> the HTTP exchange (0 while waiting).
    std::map<uint64_t, uint64_t> m_exchanges;
};

} // namespace platform

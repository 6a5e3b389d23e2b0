#pragma once

#include "Platform/Services/VideoUploadService.h"

#include <map>
#include <memory>

namespace platform {

class AsyncHttpClient;

// The video site's upload service over HTTP. An upload signs in with the account (a form POST to the
// sign-in address; the reply's "Auth=" line is the token), then sends the metadata and the whole file as
// one multipart request with the token, the developer key and the file name. The addresses are settings;
// without them nothing is sent and the upload fails at once. The password and the token go to no log.
class VideoServiceClient : public VideoUploadService {
public:
    static constexpr const char* kLoginUrlSetting = "videoServiceLoginURL";
    static constexpr const char* kUploadUrlSetting = "videoServiceUploadURL";
    static constexpr const char* kDomain = "videoService";
    // Codes of failures the client itself reports.
    static constexpr int kNotConfiguredCode = -10;
    static constexpr int kFileUnreadableCode = -11;
    static constexpr int kBadReplyCode = -12;

    // Reports on `http`'s loop; AsyncHttpClient::shared() by default.
    explicit VideoServiceClient(AsyncHttpClient* http = nullptr);
    // The message of an upload without a service to upload to.
    static constexpr const char* kNotSetUpMessage = "The video service is not set up.";
    // Both addresses are set: the form always names a user, who signs in first.
    bool isSetUp() const override;
    ~VideoServiceClient() override;

    void setCredentials(const std::string& user, const std::string& password) override;
    void setDeveloperKey(const std::string& key) override { m_developerKey = key; }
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

private:
    struct Upload;
    void send(const std::shared_ptr<Upload>& upload, const std::string& token);
    void fail(uint64_t ticket, ServiceError error);

    AsyncHttpClient& m_http;
    std::string m_user;
    std::string m_password;
    std::string m_developerKey;
    uint64_t m_nextTicket = 1;
    std::map<uint64_t, std::shared_ptr<Upload>> m_uploads;
};

} // namespace platform

#pragma once

#include "Classes/Sharing/ShareType.h"
#include "Platform/Foundation/Archivable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What a share screen needs to resume after the social sign-on has sent the user away and back, and the
// results of the last video upload. Kept by the app delegate; saved as a keyed archive at termination.
class SharingSessionData : public platform::Archivable {
public:
    static constexpr const char* kFileName = "sharingSettings.plist";
    static constexpr const char* kRootKey = "sharingDataKey";

    SharingSessionData();

    // The record in `path`, or a fresh one when the file is missing, unreadable or holds no record.
    static std::shared_ptr<SharingSessionData> loadFromFile(const std::string& path);
    // The record in `path`; null when the file is missing, or holds no record (then it is kept aside before it
    // is saved over, platform::SavedFiles).
    static std::shared_ptr<SharingSessionData> readFromFile(const std::string& path);
    bool saveToFile(const std::string& path) const;

    void clearSingleSignOnData();

    const std::optional<std::string>& videoPath() const { return m_videoPath; }
    void setVideoPath(std::optional<std::string> v) { m_videoPath = std::move(v); }
    const std::optional<std::string>& imagePath() const { return m_imagePath; }
    void setImagePath(std::optional<std::string> v) { m_imagePath = std::move(v); }
    ShareType shareType() const { return m_shareType; }
    void setShareType(ShareType v) { m_shareType = v; }
    bool isSingleSignOnActive() const { return m_isSingleSignOnActive; }
    void setIsSingleSignOnActive(bool v) { m_isSingleSignOnActive = v; }
    const std::optional<std::string>& ytTitle() const { return m_ytTitle; }
    void setYtTitle(std::optional<std::string> v) { m_ytTitle = std::move(v); }
    const std::optional<std::string>& ytDescription() const { return m_ytDescription; }
    void setYtDescription(std::optional<std::string> v) { m_ytDescription = std::move(v); }
    const std::optional<std::string>& youtubeVideoUrl() const { return m_youtubeVideoUrl; }
    void setYoutubeVideoUrl(std::optional<std::string> v) { m_youtubeVideoUrl = std::move(v); }
    const std::optional<std::string>& youtubeVideoSwfUrl() const { return m_youtubeVideoSwfUrl; }
    void setYoutubeVideoSwfUrl(std::optional<std::string> v) { m_youtubeVideoSwfUrl = std::move(v); }
    const std::optional<std::string>& youtubeVideoThumbUrl() const { return m_youtubeVideoThumbUrl; }
    void setYoutubeVideoThumbUrl(std::optional<std::string> v) { m_youtubeVideoThumbUrl = std::move(v); }

    std::string archiveClassName() const override { return "SharingSessionData"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override;
    void initWithCoder(platform::KeyedDecoder& coder) override;

private:
    std::optional<std::string> m_videoPath;
    std::optional<std::string> m_imagePath;
    ShareType m_shareType = ShareType::kShareNone;
    bool m_isSingleSignOnActive = false;
    std::optional<std::string> m_ytTitle;
    std::optional<std::string> m_ytDescription;
    std::optional<std::string> m_youtubeVideoUrl;
    std::optional<std::string> m_youtubeVideoSwfUrl;
    std::optional<std::string> m_youtubeVideoThumbUrl;
};

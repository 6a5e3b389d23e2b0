#include "Classes/Sharing/SharingSessionData.h"

#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SavedFiles.h"

namespace {
constexpr const char* kVideoPathKey = "VideoPathKey";
constexpr const char* kImagePathKey = "ImagePathKey";
constexpr const char* kShareTypeKey = "sharingModeKey";
constexpr const char* kSingleSignOnKey = "singleSignOnKey";
constexpr const char* kTitleKey = "kYtTitleKey";
constexpr const char* kDescriptionKey = "kYtDescriptionKey";
constexpr const char* kVideoUrlKey = "kYtVideoUrlKey";
constexpr const char* kSwfUrlKey = "kYtVideoSwfUrlKey";
constexpr const char* kThumbUrlKey = "kYtThumbUrlKey";

// The stored number as a share type; one this version does not know is none, so the screen that resumes from
// it goes on as any other type would, to the mail composer.
ShareType shareTypeFromStored(int32_t stored)
{
    using enum ShareType;
    auto type = static_cast<ShareType>(stored);
    switch (type) {
    case kShareNone:
    case kShareVideoToYouTube:
    case kShareVideoToFacebook:
    case kShareVideoByMail:
    case kShareVideoToLibrary:
    case kShareImageToFacebook:
    case kShareImageByMail:
    case kShareImageToLibrary:
    case kShareFacebookAfterLogin:
    case kShareYouTubeLinkToFacebook:
        return type;
    }
    platform::log("SharingSessionData: the stored share type %d is unknown; read as none\n", stored);
    return kShareNone;
}
} // namespace

SharingSessionData::SharingSessionData() { clearSingleSignOnData(); }

void SharingSessionData::clearSingleSignOnData()
{
    m_shareType = ShareType::kShareNone;
    m_isSingleSignOnActive = false;
    m_videoPath.reset();
    m_imagePath.reset();
    m_ytTitle.reset();
    m_ytDescription.reset();
    m_youtubeVideoSwfUrl.reset();
    m_youtubeVideoThumbUrl.reset();
    // The watch-page address is kept: screens read it only after an upload has set it again.
}

void SharingSessionData::encodeWithCoder(platform::KeyedEncoder& coder) const
{
    coder.encodeString(m_videoPath, kVideoPathKey);
    coder.encodeString(m_imagePath, kImagePathKey);
    coder.encodeInt32(static_cast<int32_t>(m_shareType), kShareTypeKey);
    coder.encodeBool(m_isSingleSignOnActive, kSingleSignOnKey);
    coder.encodeString(m_ytTitle, kTitleKey);
    coder.encodeString(m_ytDescription, kDescriptionKey);
    coder.encodeString(m_youtubeVideoUrl, kVideoUrlKey);
    coder.encodeString(m_youtubeVideoSwfUrl, kSwfUrlKey);
    coder.encodeString(m_youtubeVideoThumbUrl, kThumbUrlKey);
}

void SharingSessionData::initWithCoder(platform::KeyedDecoder& coder)
{
    m_videoPath = coder.decodeString(kVideoPathKey);
    m_imagePath = coder.decodeString(kImagePathKey);
    m_shareType = shareTypeFromStored(coder.decodeInt32(kShareTypeKey));
    m_isSingleSignOnActive = coder.decodeBool(kSingleSignOnKey);
    m_ytTitle = coder.decodeString(kTitleKey);
    m_ytDescription = coder.decodeString(kDescriptionKey);
    m_youtubeVideoUrl = coder.decodeString(kVideoUrlKey);
    m_youtubeVideoSwfUrl = coder.decodeString(kSwfUrlKey);
    m_youtubeVideoThumbUrl = coder.decodeString(kThumbUrlKey);
}

std::shared_ptr<SharingSessionData> SharingSessionData::loadFromFile(const std::string& path)
{
    // A file that decodes but holds no record of this class counts as unreadable: a fresh record, and the
    // file is kept aside rather than saved over.
    if (auto data = readFromFile(path))
        return data;
    return std::make_shared<SharingSessionData>();
}

std::shared_ptr<SharingSessionData> SharingSessionData::readFromFile(const std::string& path)
{
    return platform::SavedFiles::read(path, [](const platform::Files::Bytes& bytes) {
        return platform::KeyedArchive::unarchive<SharingSessionData>(bytes, kRootKey);
    });
}

bool SharingSessionData::saveToFile(const std::string& path) const
{
    if (platform::KeyedArchive::write(path, *this, kRootKey))
        return true;
    platform::log("SharingSessionData: cannot save %s", path.c_str());
    return false;
}

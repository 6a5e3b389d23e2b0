/*
 * Tests that SharingSessionData keeps its fields through saveToFile and loadFromFile, and that
 * each share type maps to a fixed saved number. They also check that unknown numbers and unusable
 * files load as a fresh record, and that clearSingleSignOnData resets the session. PartialRecord
 * lets a test write a file the class did not produce, or read back what it wrote, through the same
 * root key "sharingDataKey". Each test gets its own temporary directory, which is removed
 * afterwards.
 */
#include "Classes/Sharing/SharingSessionData.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedDecoder.h"
#include "Platform/Foundation/KeyedEncoder.h"
#include "Support/DeepPropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Writes only the share type's number, under a chosen class name, as other writers of the file might; reads it
// back as the number it is.
class PartialRecord : public platform::Archivable {
public:
    // The default 2 is the number the table below gives kShareVideoToFacebook, so a default record
    // loads as that type.
    explicit PartialRecord(std::string className, int32_t shareType = 2)
        : m_className(std::move(className))
        , m_shareType(shareType)
    {
    }
    // loadFromFile is expected to accept only "SharingSessionData" here; the "wrong class" case
    // below relies on that.
    std::string archiveClassName() const override { return m_className; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override
    {
        coder.encodeInt32(m_shareType, "sharingModeKey");
    }
    // Decodes the same single key, so saved files can be checked for the share type's number
    // alone.
    void initWithCoder(platform::KeyedDecoder& coder) override { m_shareType = coder.decodeInt32("sharingModeKey"); }
    int32_t shareType() const { return m_shareType; }

private:
    std::string m_className;
    int32_t m_shareType;
};

class SharingSessionDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running at the same time from sharing
        // one file.
        dir = std::filesystem::temp_directory_path() / ("sharing-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Uses the class's own file name, so the tests touch the same file name the class saves
        // under.
        path = (dir / SharingSessionData::kFileName).string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(SharingSessionDataTest, RoundTripKeepsEveryField)
{
    SharingSessionData data;
    data.setVideoPath("/tmp/AR/AR_Video.mp4");
    data.setShareType(ShareType::kShareFacebookAfterLogin);
    data.setIsSingleSignOnActive(true);
    data.setYtTitle("title");
    data.setYtDescription("description");
    data.setYoutubeVideoUrl("https://video.example/watch");
    data.setYoutubeVideoSwfUrl("https://video.example/v?autoplay=1");
    data.setYoutubeVideoThumbUrl("https://video.example/thumb.jpg");
    ASSERT_TRUE(data.saveToFile(path));

    auto back = SharingSessionData::loadFromFile(path);
    EXPECT_EQ(back->videoPath(), data.videoPath());
    // No image path was set, so none is expected back.
    EXPECT_FALSE(back->imagePath());
    EXPECT_EQ(back->shareType(), ShareType::kShareFacebookAfterLogin);
    EXPECT_TRUE(back->isSingleSignOnActive());
    EXPECT_EQ(back->ytTitle(), data.ytTitle());
    EXPECT_EQ(back->ytDescription(), data.ytDescription());
    EXPECT_EQ(back->youtubeVideoUrl(), data.youtubeVideoUrl());
    EXPECT_EQ(back->youtubeVideoSwfUrl(), data.youtubeVideoSwfUrl());
    EXPECT_EQ(back->youtubeVideoThumbUrl(), data.youtubeVideoThumbUrl());
}

TEST_F(SharingSessionDataTest, MissingKeysDecodeAsInitialValues)
{
    // The file holds only the share-type number, 2, so every other key is missing when loaded.
    ASSERT_TRUE(platform::KeyedArchive::write(path, PartialRecord("SharingSessionData"), "sharingDataKey"));
    auto data = SharingSessionData::loadFromFile(path);
    // The 2 written by PartialRecord's default becomes kShareVideoToFacebook, while the absent
    // keys give a fresh record's empty values.
    EXPECT_EQ(data->shareType(), ShareType::kShareVideoToFacebook);
    EXPECT_FALSE(data->isSingleSignOnActive());
    EXPECT_FALSE(data->videoPath());
    EXPECT_FALSE(data->ytTitle());
}

// Each share type is saved as its number, 0 to 9, which other versions of the app read and write too.
TEST_F(SharingSessionDataTest, EachShareTypeIsSavedAsItsNumber)
{
    using enum ShareType;
    struct Row {
        ShareType type;
        int32_t saved;
    };
    const Row rows[] = {
        {kShareNone, 0},
        {kShareVideoToYouTube, 1},
        {kShareVideoToFacebook, 2},
        {kShareVideoByMail, 3},
        {kShareVideoToLibrary, 4},
        {kShareImageToFacebook, 5},
        {kShareImageByMail, 6},
        {kShareImageToLibrary, 7},
        {kShareFacebookAfterLogin, 8},
        {kShareYouTubeLinkToFacebook, 9},
    };
    for (const Row& row : rows) {
        // Tags each failure with the saved number, so the failing row shows.
        SCOPED_TRACE(row.saved);
        SharingSessionData data;
        data.setShareType(row.type);
        ASSERT_TRUE(data.saveToFile(path));
        // The -1 start is outside 0 to 9, so if decodeObjectInto left it unchanged, the check
        // below would fail.
        PartialRecord written("SharingSessionData", -1);
        auto decoder = platform::KeyedArchive::decoder(path);
        ASSERT_TRUE(decoder && decoder->decodeObjectInto("sharingDataKey", written));
        EXPECT_EQ(written.shareType(), row.saved);

        // Reverse direction: a file holding only the bare number must load as the row's type.
        ASSERT_TRUE(
            platform::KeyedArchive::write(path, PartialRecord("SharingSessionData", row.saved), "sharingDataKey"));
        EXPECT_EQ(SharingSessionData::loadFromFile(path)->shareType(), row.type);
    }
}

// A number this version does not know (a later version's, or damage) reads as none: no share asked.
TEST_F(SharingSessionDataTest, AnUnknownSavedShareTypeReadsAsNone)
{
    // Values just outside 0 to 9, one further off, and both int32 extremes.
    for (int32_t saved : {-1, 10, 42, INT32_MAX, INT32_MIN}) {
        ASSERT_TRUE(platform::KeyedArchive::write(path, PartialRecord("SharingSessionData", saved), "sharingDataKey"));
        auto data = SharingSessionData::loadFromFile(path);
        // A load must still return a record, not fail.
        ASSERT_TRUE(data) << saved;
        EXPECT_EQ(data->shareType(), ShareType::kShareNone) << saved;
    }
}

TEST_F(SharingSessionDataTest, UnusableFilesGiveAFreshRecord)
{
    struct Case {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"missing", [] {}},
        {"corrupt", [&] { platform::Files::writeAtomically(path, std::string("bplist00\x01\x02garbage")); }},
        {"nested 1000000 deep, XML", [&] { platform::Files::writeAtomically(path, deepXmlList(1000000)); }},
        {"nested 100000 deep, binary", [&] { platform::Files::writeAtomically(path, deepBinaryList(100000)); }},
        {"wrong class", [&] { platform::KeyedArchive::write(path, PartialRecord("SomethingElse"), "sharingDataKey"); }},
        {"wrong root key", [&] { platform::KeyedArchive::write(path, PartialRecord("SharingSessionData"), "other"); }},
    };
    for (auto& c : cases) {
        // Clears any file left by the previous case, so "missing" really has no file and each case
        // sees only its own file.
        std::filesystem::remove(path);
        c.write();
        auto data = SharingSessionData::loadFromFile(path);
        ASSERT_TRUE(data) << c.what;
        EXPECT_EQ(data->shareType(), ShareType::kShareNone) << c.what;
        EXPECT_FALSE(data->isSingleSignOnActive()) << c.what;
    }
}

// Clearing sign-on drops the share type, the flag, the video path and the YouTube title and links
// set before it.
TEST_F(SharingSessionDataTest, ClearingSignOnDropsUploadResults)
{
    SharingSessionData data;
    data.setShareType(ShareType::kShareVideoToYouTube);
    data.setIsSingleSignOnActive(true);
    data.setVideoPath("v");
    data.setYtTitle("t");
    data.setYoutubeVideoSwfUrl("s");
    data.setYoutubeVideoThumbUrl("th");
    data.clearSingleSignOnData();
    EXPECT_EQ(data.shareType(), ShareType::kShareNone);
    EXPECT_FALSE(data.isSingleSignOnActive());
    EXPECT_FALSE(data.videoPath());
    EXPECT_FALSE(data.ytTitle());
    EXPECT_FALSE(data.youtubeVideoSwfUrl());
    EXPECT_FALSE(data.youtubeVideoThumbUrl());
}

} // namespace

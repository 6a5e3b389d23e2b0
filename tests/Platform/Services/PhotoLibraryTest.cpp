/*
 * Tests saving videos into the user's videos folder. Once per suite, VideoFixtures makes real
 * one-second clips with ffmpeg in a temporary folder named after the process id, plus a text file
 * and a text file with an .mp4 name. For each test, a fake xdg-user-dir answers with a Videos
 * folder inside the fake bin folder. The tests cover the compatibility check, where the album
 * lies, the asynchronous save whose completion comes on the main loop, and the synchronous
 * copyIntoAlbum. copyIntoAlbum reports its failure through an error string and gives a path on
 * success.
 */
#include "Platform/Services/PhotoLibrary.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"

#include "Support/FakePrograms.h"
#include "Support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two one-second test videos made by the ffmpeg command (an MP4 and an AVI) and a text file, once per run.
class VideoFixtures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id in the name keeps runs that happen at the same time out of each other's
        // fixtures.
        s_dir = fs::temp_directory_path() / ("photo-fixtures-" + std::to_string(::getpid()));
        fs::create_directories(s_dir);
        for (const char* name : {"clip.mp4", "clip.avi"}) {
            // Both clips hold the same 64x48, 10 frames per second mpeg4 stream, so only the
            // container differs. Input from /dev/null keeps ffmpeg from reading the terminal.
            std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=64x48:rate=10 -c:v mpeg4 '"
                + (s_dir / name).string() + "' </dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        std::ofstream(s_dir / "notes.txt") << "not a video\n";
        // Has a video's extension but holds no video stream.
        std::ofstream(s_dir / "fake.mp4") << "a text file with a video's name\n";
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static fs::path s_dir;
};
// The static member's definition, shared by every test of the suite.
fs::path VideoFixtures::s_dir;

class PhotoLibraryTest : public VideoFixtures {
protected:
    void SetUp() override
    {
        videos = bin.dir() / "Videos";
        // The fake prints the folder only when asked for VIDEOS. Any other question gets no output
        // and a failing status.
        bin.install("xdg-user-dir", "[ \"$1\" = VIDEOS ] && echo '" + videos.string() + "'");
    }

    // Saves and waits (the copy runs on a worker thread, in real time) for the completion on the main loop.
    std::optional<std::optional<std::string>> save(const fs::path& file)
    {
        std::optional<std::optional<std::string>> answer;
        PhotoLibrary::saveVideoToSavedPhotosAlbum(file.string(),
            [&](const std::optional<std::string>& e) { answer = e; });
        RunLoop::main().runUntil([&] { return answer.has_value(); }, 20);
        return answer;
    }

    FakePrograms bin{"photo-bin"};
    fs::path videos;
};

} // namespace

TEST_F(PhotoLibraryTest, OnlyAnMp4WithAVideoStreamIsCompatible)
{
    // Only the MP4 passes. The AVI has the same stream, and neither the .mp4 name alone, a missing
    // file nor a folder is enough.
    EXPECT_TRUE(PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum((s_dir / "clip.mp4").string()));
    EXPECT_FALSE(PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum((s_dir / "clip.avi").string()));
    EXPECT_FALSE(PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum((s_dir / "notes.txt").string()));
    EXPECT_FALSE(PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum((s_dir / "fake.mp4").string()));
    EXPECT_FALSE(PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum((s_dir / "missing.mp4").string()));
    EXPECT_FALSE(PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum(s_dir.string()));
}

TEST_F(PhotoLibraryTest, SavingTwiceGivesTwoFilesInTheUsersVideosFolder)
{
    // The album is a subfolder of whatever folder xdg-user-dir names for VIDEOS.
    EXPECT_EQ(PhotoLibrary::albumFolder(), (videos / "Tavrin").string());
    auto first = save(s_dir / "clip.mp4");
    ASSERT_TRUE(first) << "no completion on the main loop";
    EXPECT_EQ(*first, std::nullopt);
    // Within the same second (the manual clock stands still) the second copy still gets a name of its own.
    Clock::useManual(700000000.0);
    std::string error;
    auto second = PhotoLibrary::copyIntoAlbum((s_dir / "clip.mp4").string(), error);
    auto third = PhotoLibrary::copyIntoAlbum((s_dir / "clip.mp4").string(), error);
    ASSERT_TRUE(second && third) << error;
    EXPECT_NE(*second, *third);
    // With the second copy named "<stem>.mp4", the third must be "<stem> 2.mp4".
    EXPECT_EQ(fs::path(*third).filename().string().substr(fs::path(*second).stem().string().size()), " 2.mp4");

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(videos / "Tavrin")) {
        names.insert(entry.path().filename().string());
        EXPECT_EQ(fileText(entry.path()), fileText(s_dir / "clip.mp4"));
    }
    // Three files: the asynchronous save and the two copies, each a full copy of the clip.
    ASSERT_EQ(names.size(), 3u); // and no half-copied leftovers
    for (const auto& name : names) {
        EXPECT_EQ(name.rfind("Tavrin ", 0), 0u) << name;
        EXPECT_EQ(fs::path(name).extension(), ".mp4");
    }
}

TEST_F(PhotoLibraryTest, WithoutAVideosFolderTheAlbumIsInTheHomesVideos)
{
    // HOME is changed for this test and put back at its end.
    const char* oldHome = std::getenv("HOME");
    std::string saved = oldHome ? oldHome : "";
    ::setenv("HOME", bin.dir().c_str(), 1);
    // When no VIDEOS folder is set up, xdg-user-dir prints the home itself, and the album then
    // falls back to the home's Videos folder.
    bin.install("xdg-user-dir", "echo \"$HOME\""); // what it answers when nothing is set up
    EXPECT_EQ(PhotoLibrary::albumFolder(), (bin.dir() / "Videos/Tavrin").string());
    bin.remove("xdg-user-dir");
    // With no xdg-user-dir at all, the album falls back to the same folder.
    bin.hideSystemPrograms();
    EXPECT_EQ(PhotoLibrary::albumFolder(), (bin.dir() / "Videos/Tavrin").string());
    ::setenv("HOME", saved.c_str(), 1);
}

TEST_F(PhotoLibraryTest, AFailedSaveCompletesWithItsErrorText)
{
    auto missing = save(s_dir / "missing.mp4");
    ASSERT_TRUE(missing);
    ASSERT_TRUE(*missing);
    // A missing source completes with an error rather than not at all.
    EXPECT_NE((*missing)->find("does not exist"), std::string::npos);

    // A plain file in place of the videos folder makes creating the album fail.
    std::ofstream(videos) << "a file where the videos folder should be";
    auto blocked = save(s_dir / "clip.mp4");
    ASSERT_TRUE(blocked);
    ASSERT_TRUE(*blocked);
    EXPECT_NE((*blocked)->find("Could not make the folder"), std::string::npos);

    // A full disk: the copy's own failure is told, and no part of the copy stays in the album.
    fs::remove(videos);
    std::string error;
    {
        // Files are capped at 100 bytes, far smaller than the clip, so the copy fails partway
        // through. The block ends the cap before the checks.
        FileSizeLimit full(100);
        ASSERT_TRUE(full.applied());
        EXPECT_FALSE(PhotoLibrary::copyIntoAlbum((s_dir / "clip.mp4").string(), error));
    }
    // The system's own error text follows the album's path relative to the videos folder.
    EXPECT_EQ(error, "Could not copy the video into Videos/Tavrin: File too large");
    // The album was created, but the copy that failed was removed.
    EXPECT_TRUE(fs::is_empty(videos / "Tavrin"));
}

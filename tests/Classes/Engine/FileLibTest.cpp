#include "Classes/Engine/FileLib.h"

#include "Platform/UI/Image.h"

#include "Platform/Foundation/Clock.h"
#include "Support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Clock;

namespace {

class FileLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("filelib-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path dir;
};

TEST_F(FileLibTest, ModificationDatesRoundTrip)
{
    auto file = dir / "news.plist";
    EXPECT_FALSE(FileLib::getFileModificationDate(file).has_value());
    EXPECT_FALSE(FileLib::setFileModificationDate(file, 1000.0));
    EXPECT_FALSE(FileLib::touchFile(file)); // touching never creates

    write(file, "x");
    EXPECT_TRUE(FileLib::setFileModificationDate(file, 123456789.25));
    EXPECT_DOUBLE_EQ(*FileLib::getFileModificationDate(file), 123456789.25);

    Clock::useManual(700000000.5);
    EXPECT_TRUE(FileLib::touchFile(file));
    EXPECT_DOUBLE_EQ(*FileLib::getFileModificationDate(file), 700000000.5);
    EXPECT_EQ(read(file), "x");

    // Folders have dates too.
    EXPECT_TRUE(FileLib::touchFile(dir.string()));
    EXPECT_DOUBLE_EQ(*FileLib::getFileModificationDate(dir), 700000000.5);
}

TEST_F(FileLibTest, FolderSizeCountsEveryEntryAtAnyDepth)
{
    EXPECT_EQ(FileLib::folderSize(dir), 0u);
    EXPECT_EQ(FileLib::folderSize((dir / "missing").string()), 0u);

    fs::create_directories(dir / "a" / "b");
    write(dir / "one", std::string(100, 'x'));
    write(dir / "a" / "two", std::string(20, 'y'));
    write(dir / "a" / "b" / "three", std::string(3, 'z'));
    // Folder entries count with their own size, as the file system reports it.
    auto entrySize = [](const fs::path& path) {
        struct stat info { };
        ::stat(path.c_str(), &info);
        return uint64_t(info.st_size);
    };
    uint64_t folders = entrySize(dir / "a") + entrySize(dir / "a" / "b");
    EXPECT_EQ(FileLib::folderSize(dir), 123u + folders);
    EXPECT_EQ(FileLib::folderSize((dir / "a" / "b").string()), 3u);
}

class FileLibDownloadTest : public FileLibTest {
protected:
    void SetUp() override
    {
        FileLibTest::SetUp();
        server.http.Get("/image.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\x89PNG\r\n\x1a\n", 8), "image/png");
        });
        server.http.Get("/photo.jpg", [](const httplib::Request&, httplib::Response& res) {
            platform::Image image(3, 2, std::vector<uint8_t>(3 * 2 * 4, 200));
            auto jpeg = image.jpegData(0.9);
            res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
        });
        server.http.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>Not Found</html>", "text/html");
        });
        server.http.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            res.set_content("", "image/png");
        });
        server.http.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(4096, "image/png", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("\x89PNG", 4);
                return false; // hang up early
            });
        });
        ASSERT_GT(server.start(), 0);
    }
    LoopbackServer server;
};

TEST_F(FileLibDownloadTest, SavesAWholeSuccessfulReply)
{
    auto path = dir / "newsSplashImage";
    write(path, "previous");
    EXPECT_TRUE(FileLib::saveFileFromURL(server.url("/image.png"), path));
    EXPECT_EQ(read(path), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileLibDownloadTest, FailuresWriteNothing)
{
    auto path = dir / "newsSplashImage";
    LoopbackServer closed;
    int closedPort = closed.start();
    closed.stop();
    const std::string urls[] = {
        server.url("/gone"),
        server.url("/empty"), // a success with no data is no file
        server.url("/cut"),
        "http://127.0.0.1:" + std::to_string(closedPort) + "/image.png",
        "",
        "file:///etc/hostname",
    };
    for (const auto& url : urls) {
        EXPECT_FALSE(FileLib::saveFileFromURL(url, path)) << url;
        EXPECT_FALSE(fs::exists(path)) << url;
        write(path, "previous");
        EXPECT_FALSE(FileLib::saveFileFromURL(url, path)) << url;
        EXPECT_EQ(read(path), "previous") << url;
        fs::remove(path);
        EXPECT_TRUE(fs::is_empty(dir)) << url;
    }
    EXPECT_FALSE(FileLib::saveFileFromURL(server.url("/image.png"), (dir / "no" / "folder").string()));
}

TEST_F(FileLibDownloadTest, ImageFromURLDecodesOrAnswersNone)
{
    auto image = FileLib::getUIImageFromURL(server.url("/photo.jpg"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 3);
    EXPECT_EQ(image->size().height, 2);
    EXPECT_FALSE(FileLib::getUIImageFromURL(server.url("/image.png"))); // a PNG signature and nothing more
    EXPECT_FALSE(FileLib::getUIImageFromURL(server.url("/gone")));
    EXPECT_FALSE(FileLib::getUIImageFromURL(""));
}

} // namespace

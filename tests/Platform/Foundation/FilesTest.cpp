#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Files.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using platform::Bundle;
using platform::Files;

namespace {

TEST(FilesTest, AtomicWriteSurvivesACrashBeforeTheRename)
{
    TempFolder dir;
    const std::string path = dir / "characterStatus.plist";
    ASSERT_TRUE(Files::writeAtomically(path, std::string("old contents")));

    // A child process dies right after the new bytes are on disk, before they replace the old file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Files::setBeforeRenameHook([](const std::string&) { _exit(7); });
        Files::writeAtomically(path, std::string("new contents that never land"));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7);

    EXPECT_EQ(Files::readText(path), "old contents");
    // The next save goes through in spite of the leftover temporary file.
    ASSERT_TRUE(Files::writeAtomically(path, std::string("newer")));
    EXPECT_EQ(Files::readText(path), "newer");
}

TEST(FilesTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder dir;
    EXPECT_FALSE(Files::writeAtomically(dir / "no-such-folder/file", std::string("x")));

    const std::string path = dir / "file";
    ASSERT_TRUE(Files::writeAtomically(path, std::string("old")));
    ASSERT_TRUE(Files::createFolder(dir / "blocker"));
    // Renaming a file over a folder fails: the old contents of that name must stay.
    EXPECT_FALSE(Files::writeAtomically(dir / "blocker", std::string("x")));
    EXPECT_TRUE(Files::isFolder(dir / "blocker"));
    EXPECT_EQ(Files::readText(path), "old");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(FilesTest, ReadExistsFoldersAndSizes)
{
    TempFolder dir;
    EXPECT_FALSE(Files::read(dir / "missing"));
    EXPECT_FALSE(Files::read(dir.path())); // a folder is no file
    EXPECT_FALSE(Files::exists(dir / "GridCache"));

    ASSERT_TRUE(Files::createFolder(dir / "GridCache/sub"));
    EXPECT_TRUE(Files::isFolder(dir / "GridCache/sub"));
    Files::Bytes bytes{0, 1, 2, 0, 255};
    ASSERT_TRUE(Files::writeAtomically(dir / "GridCache/a.png", bytes));
    ASSERT_TRUE(Files::writeAtomically(dir / "GridCache/sub/b.png", std::string(1000, 'x')));
    std::filesystem::create_symlink("/usr", dir / "GridCache/link");
    EXPECT_EQ(Files::read(dir / "GridCache/a.png"), bytes);
    EXPECT_EQ(Files::folderSize(dir / "GridCache"), 1005u);
    EXPECT_EQ(Files::folderSize(dir / "missing"), 0u);

    EXPECT_TRUE(Files::remove(dir / "GridCache"));
    EXPECT_FALSE(Files::exists(dir / "GridCache"));
    EXPECT_TRUE(Files::remove(dir / "GridCache")); // nothing there is fine
}

TEST(FilesTest, ModificationTimeInReferenceDateSeconds)
{
    TempFolder dir;
    const std::string path = dir / "Grid.json";
    EXPECT_FALSE(Files::modificationTime(path));
    EXPECT_FALSE(Files::setModificationTime(path, 1000));
    ASSERT_TRUE(Files::writeAtomically(path, std::string("{}")));
    ASSERT_TRUE(Files::setModificationTime(path, 800000000.5));
    EXPECT_NEAR(*Files::modificationTime(path), 800000000.5, 1e-6);
    ASSERT_TRUE(Files::setModificationTime(path, -1000.25)); // before the reference date
    EXPECT_NEAR(*Files::modificationTime(path), -1000.25, 1e-6);
}

TEST(BundleTest, FindsResourcesByNameTypeAndFolder)
{
    TempFolder dir;
    for (const char* f : {"about.html", "SoundsTav/burp01.wav", "AnimationsTav/talk/talk10.jpg",
             "AnimationsTav/talk/talk02.jpg", "AnimationsTav/talk/talk01.jpg", "AnimationsTav/talk/notes.txt",
             "AnimationsTav/talk/Talk00.jpg"}) {
        Files::createFolder(std::filesystem::path(dir / f).parent_path().string());
        ASSERT_TRUE(Files::writeAtomically(dir / f, std::string("x")));
    }
    Files::createFolder(dir / "AnimationsTav/talk/dir.jpg");
    Bundle bundle(dir.path());

    EXPECT_EQ(bundle.pathForResource("about", "html"), dir / "about.html");
    EXPECT_EQ(bundle.pathForResource("about.html", ""), dir / "about.html");
    EXPECT_EQ(bundle.pathForResource("burp01", "wav", "SoundsTav"), dir / "SoundsTav/burp01.wav");
    EXPECT_FALSE(bundle.pathForResource("burp02", "wav", "SoundsTav"));
    EXPECT_FALSE(bundle.pathForResource("burp01", "wav"));
    EXPECT_FALSE(bundle.pathForResource("", "wav", "SoundsTav"));

    EXPECT_EQ(bundle.pathsForResourcesOfType("jpg", "AnimationsTav/talk"),
        (std::vector<std::string>{dir / "AnimationsTav/talk/Talk00.jpg", dir / "AnimationsTav/talk/talk01.jpg",
            dir / "AnimationsTav/talk/talk02.jpg", dir / "AnimationsTav/talk/talk10.jpg"}));
    EXPECT_TRUE(bundle.pathsForResourcesOfType("png", "AnimationsTav/talk").empty());
    EXPECT_TRUE(bundle.pathsForResourcesOfType("jpg", "AnimationsTavIpad/talk").empty());
}

} // namespace

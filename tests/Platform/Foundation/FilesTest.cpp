#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/SavedFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Bundle;
using platform::Clock;
using platform::Files;
using platform::SavedFiles;
namespace fs = std::filesystem;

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

// A read tells a missing file from something there that is no file to read, and never waits on a FIFO.
TEST(FilesTest, ReadTellsMissingFromUnreadable)
{
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_TRUE(Files::writeAtomically(dir / "file", std::string("text")));
    struct Case {
        std::string path;
        std::optional<Files::ReadFailure> failure;
    } cases[] = {
        {dir / "missing", Files::ReadFailure::Missing},
        {dir / "missing-folder/file", Files::ReadFailure::Missing},
        {dir / "dangling", Files::ReadFailure::Missing},
        {dir / "fifo", Files::ReadFailure::Unreadable},
        {dir / "folder", Files::ReadFailure::Unreadable},
        {"/dev/null", Files::ReadFailure::Unreadable},
        {dir / "file", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Files::ReadFailure failure = Files::ReadFailure::Missing;
        if (!c.failure) {
            failure = Files::ReadFailure::Unreadable;
            EXPECT_EQ(Files::readText(c.path, &failure), "text");
            EXPECT_EQ(failure, Files::ReadFailure::Unreadable) << "left as it was";
            continue;
        }
        failure = *c.failure == Files::ReadFailure::Missing ? Files::ReadFailure::Unreadable
                                                            : Files::ReadFailure::Missing;
        EXPECT_FALSE(Files::read(c.path, &failure));
        EXPECT_EQ(failure, *c.failure);
    }
    if (::geteuid() != 0) { // the superuser reads anything
        ::chmod((dir / "file").c_str(), 0);
        Files::ReadFailure failure = Files::ReadFailure::Missing;
        EXPECT_FALSE(Files::read(dir / "file", &failure));
        EXPECT_EQ(failure, Files::ReadFailure::Unreadable);
    }
}

// Saved files follow the user's umask; a file that is replaced keeps its mode.
TEST(FilesTest, SavesFollowTheUmaskAndKeepAReplacedFilesMode)
{
    TempFolder dir;
    auto modeOf = [](const std::string& path) {
        struct stat st { };
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    };
    mode_t previous = ::umask(077);
    EXPECT_TRUE(Files::writeAtomically(dir / "private", std::string("x")));
    ::umask(022);
    EXPECT_TRUE(Files::writeAtomically(dir / "shared", std::string("x")));
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 0640), 0);
    ::umask(077);
    EXPECT_TRUE(Files::writeAtomically(dir / "shared", std::string("y")));
    ::umask(previous);
    EXPECT_EQ(modeOf(dir / "private"), 0600u);
    EXPECT_EQ(modeOf(dir / "shared"), 0640u);
    EXPECT_EQ(Files::readText(dir / "shared"), "y");
}

// A file written as a stream is never written through a link, into a FIFO (nor waited on), a device or a
// folder; a regular file is cut or appended to as asked, and a new one follows the umask.
TEST(FilesTest, StreamsAreWrittenOnlyToRegularFiles)
{
    TempFolder dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "victim", std::string("the user's own")));
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    for (std::string path : {dir / "link", dir / "dangling", dir / "fifo", dir / "folder", std::string("/dev/null")}) {
        for (Files::StreamMode mode :
            {Files::StreamMode::Replace, Files::StreamMode::ReplaceAndRead, Files::StreamMode::Append}) {
            SCOPED_TRACE(path + " mode " + std::to_string(int(mode)));
            std::string refusal;
            EXPECT_EQ(Files::openStreamDescriptor(path, mode, refusal), -1);
            EXPECT_FALSE(refusal.empty());
            EXPECT_EQ(Files::openStream(path, mode), nullptr);
        }
    }
    EXPECT_EQ(Files::readText(dir / "victim"), "the user's own");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    FILE* file = Files::openStream(dir / "victim", Files::StreamMode::Append);
    ASSERT_NE(file, nullptr);
    std::fputs(", and more", file);
    std::fclose(file);
    EXPECT_EQ(Files::readText(dir / "victim"), "the user's own, and more");
    file = Files::openStream(dir / "victim", Files::StreamMode::Replace);
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
    EXPECT_EQ(Files::readText(dir / "victim"), "new");

    mode_t previous = ::umask(077);
    file = Files::openStream(dir / "fresh", Files::StreamMode::ReplaceAndRead);
    ::umask(previous);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    struct stat st { };
    ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The temporary files of saves that were killed are removed; one whose save is still running in another
// process stays, and so does everything that only looks alike.
TEST(FilesTest, AbandonedTemporariesAreRemovedAndRunningSavesKept)
{
    TempFolder dir;
    ASSERT_TRUE(Files::createFolder(dir / "Documents/GridCache"));
    const std::string status = dir / "Documents/characterStatus.plist";
    ASSERT_TRUE(Files::writeAtomically(status, std::string("saved")));

    // A save killed right before its rename.
    pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        Files::setBeforeRenameHook([](const std::string&) { _exit(7); });
        Files::writeAtomically(status, std::string("never lands"));
        _exit(0);
    }
    int code = 0;
    ASSERT_EQ(waitpid(killed, &code, 0), killed);
    ASSERT_EQ(WEXITSTATUS(code), 7);

    // A download that never finished, and files that only look like leftovers.
    std::string temp;
    int fd = Files::createTemporary(dir / "Documents/GridCache/icon.png.download-",
        dir / "Documents/GridCache/icon.png", temp);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::set<std::string> kept;
    for (const char* name :
        {".notes.tmp-abc", ".tmp-abcdef", "notes.tmp-abcdef", "photo.download-ab$def", ".x.tmp-abcdefg"}) {
        ASSERT_TRUE(Files::writeAtomically(dir / ("Documents/" + std::string(name)), std::string("mine")));
        kept.insert(name);
    }
    kept.insert("characterStatus.plist");
    kept.insert("GridCache");

    // A save under way in another process, held right before its rename until told to go on.
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const std::string defaults = dir / "Documents/tavrin.plist";
    pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        Files::setBeforeRenameHook([&](const std::string&) {
            char go = 0;
            (void)!::write(fromChild[1], "r", 1);
            (void)!::read(toChild[0], &go, 1);
        });
        _exit(Files::writeAtomically(defaults, std::string("landed")) ? 0 : 1);
    }
    char ready = 0;
    ASSERT_EQ(::read(fromChild[0], &ready, 1), 1);

    EXPECT_EQ(Files::removeAbandonedTemporaries(dir.path()), 2);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "Documents"))
        left.insert(entry.path().filename().string());
    std::string runningTemp;
    for (const std::string& name : left)
        if (!kept.count(name))
            runningTemp = name;
    EXPECT_EQ(left.size(), kept.size() + 1) << "only the running save's file is new";
    EXPECT_EQ(runningTemp.rfind(".tavrin.plist.tmp-", 0), 0u) << runningTemp;
    EXPECT_TRUE(fs::is_empty(dir / "Documents/GridCache"));

    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    ASSERT_EQ(waitpid(running, &code, 0), running);
    EXPECT_EQ(WEXITSTATUS(code), 0);
    EXPECT_EQ(Files::readText(defaults), "landed");
    EXPECT_EQ(Files::readText(status), "saved");
    for (int p : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(p);
}

// A file kept aside is moved once, before the first save; the three newest copies stay, and each older one
// removed is said in the log. Nothing moves for a path that was never kept aside, nor for a missing one.
TEST(SavedFilesTest, KeptAsideBeforeTheFirstSaveThreeNewestStay)
{
    Clock::useManual(700000000.0);
    TempFolder dir;
    const std::string path = dir / "GridApps.json";
    const std::string stamp = ".unreadable-20230308T202640Z";
    const std::string logPath = platform::Paths::logs() + "/tavrin.log";
    const size_t logged = Files::readText(logPath).value_or("").size();
    for (int round = 1; round <= 5; ++round) {
        ASSERT_TRUE(Files::writeAtomically(path, "damaged " + std::to_string(round)));
        SavedFiles::keepAside(path);
        ASSERT_TRUE(Files::writeAtomically(path, std::string("fresh")));
        ASSERT_TRUE(Files::writeAtomically(path, std::string("fresher"))) << "moved once only";
        if (round == 3)
            Clock::advance(1);
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names,
        (std::set<std::string>{"GridApps.json", "GridApps.json" + stamp + "-3",
            "GridApps.json.unreadable-20230308T202641Z", "GridApps.json.unreadable-20230308T202641Z-2"}));
    EXPECT_EQ(Files::readText(path + stamp + "-3"), "damaged 3");
    EXPECT_EQ(Files::readText(path + ".unreadable-20230308T202641Z"), "damaged 4");
    EXPECT_EQ(Files::readText(path + ".unreadable-20230308T202641Z-2"), "damaged 5");
    EXPECT_EQ(Files::readText(path), "fresher");
    std::string log = Files::readText(logPath).value_or("").substr(logged);
    for (const std::string& removed : {path + stamp, path + stamp + "-2"}) {
        EXPECT_NE(log.find(removed + " is removed; only the 3 newest copies of " + path + " are kept"),
            std::string::npos)
            << log;
    }
    EXPECT_EQ(log.find(path + stamp + "-3 is removed"), std::string::npos);

    // Kept aside, then gone before the save: nothing to move.
    ASSERT_TRUE(Files::writeAtomically(dir / "letter.txt", std::string("damaged")));
    SavedFiles::keepAside(dir / "letter.txt");
    fs::remove(dir / "letter.txt");
    EXPECT_TRUE(Files::writeAtomically(dir / "letter.txt", std::string("fresh")));
    EXPECT_FALSE(fs::exists(dir / ("letter.txt" + stamp)));
}

// When the file cannot be moved aside, it is not saved over for the rest of the run.
TEST(SavedFilesTest, AFileThatCannotBeMovedAsideIsNotSavedOver)
{
    TempFolder dir;
    // The aside name would be longer than a file name may be; the temporary file's name is not.
    const std::string path = dir / std::string(240, 's');
    ASSERT_TRUE(Files::writeAtomically(path, std::string("damaged")));
    SavedFiles::keepAside(path);
    EXPECT_FALSE(Files::writeAtomically(path, std::string("fresh")));
    EXPECT_FALSE(Files::writeAtomically(path, std::string("fresher")));
    EXPECT_EQ(Files::readText(path), "damaged");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}

TEST(BundleTest, FindsResourcesByNameTypeAndFolder)
{
    TempFolder dir;
    for (const char* f :
        {"about.html", "SoundsTav/burp01.wav", "AnimationsTav/talk/talk10.jpg", "AnimationsTav/talk/talk02.jpg",
            "AnimationsTav/talk/talk01.jpg", "AnimationsTav/talk/notes.txt", "AnimationsTav/talk/Talk00.jpg"}) {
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

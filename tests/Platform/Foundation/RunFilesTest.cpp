#include "Platform/Foundation/RunFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>
#include <vector>

using platform::RunFiles;
namespace fs = std::filesystem;

namespace {

// An output is refused when it is a file the run reads, another output, or a file the app keeps: the same file where
// both are there (whatever the names or links leading to it), the same place where either is not there yet.
TEST(RunFilesTest, AnOutputIsNoneOfTheFilesTheRunReadsKeepsOrWrites)
{
    TempFolder dir;
    std::ofstream(dir / "in.wav") << "sound";
    std::ofstream(dir / "kept.plist") << "status";
    std::ofstream(dir / "other") << "another file";
    fs::create_hard_link(dir / "in.wav", dir / "in-hard.wav");
    fs::create_symlink(dir / "in.wav", dir / "in-link.wav");
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "keep/deep");
    std::ofstream(dir / "keep/deep/events.jsonl") << "{}";
    fs::create_hard_link(dir / "keep/deep/events.jsonl", dir / "events-hard");
    fs::create_symlink(dir / "keep", dir / "keep-link");
    fs::create_directories(dir / "keep-not");

    RunFiles files;
    files.addInput("--audio-in", dir / "in-link.wav");
    files.addInput("--script", ""); // none given
    files.addKept(dir / "kept.plist");
    files.addKept(dir / "not-yet.plist");
    files.addKeptFolder(dir / "keep");
    files.addOutput("--audio-out", dir / "out.wav");

    const struct {
        std::string path;
        std::string refusal; // empty: it may be written
    } cases[] = {
        {dir / "in.wav", "it is the file --audio-in reads"},
        {dir / "in-hard.wav", "it is the file --audio-in reads"},
        {dir / "sub/../in.wav", "it is the file --audio-in reads"},
        {dir / "kept.plist", "the app keeps that file in its home"},
        {dir / "sub/../not-yet.plist", "the app keeps that file in its home"},
        {dir / "./out.wav", "it is the file --audio-out writes"},
        {dir / "other", ""},
        {dir / "new.png", ""},
        {dir / "sub/not-yet.plist", ""},
        // Anything below a kept folder, there or not yet, by any path, and a hard link to a file there.
        {dir / "keep/deep/events.jsonl", "the app keeps its own files in " + (dir / "keep")},
        {dir / "keep/new/later.plist", "the app keeps its own files in " + (dir / "keep")},
        {dir / "keep-link/deep/events.jsonl", "the app keeps its own files in " + (dir / "keep")},
        {dir / "sub/../keep/x.png", "the app keeps its own files in " + (dir / "keep")},
        {dir / "keep", "the app keeps its own files in " + (dir / "keep")},
        {dir / "events-hard", "the app keeps its own files in " + (dir / "keep")},
        {dir / "keep/../new.png", ""},
        {dir / "keep-not/x.png", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files.conflict(c.path), c.refusal);
    }
    // An output is not itself another.
    EXPECT_EQ(files.conflict(dir / "out.wav", "--audio-out"), "");

    // A file made after the outputs were named counts when they are checked.
    files.addOutput("--screenshot", dir / "shot.png");
    fs::create_hard_link(dir / "kept.plist", dir / "shot.png");
    EXPECT_EQ(files.conflict(dir / "shot.png", "--screenshot"), "the app keeps that file in its home");
}

// Another mount of a folder is another route to what it holds: a file the app keeps, there or not yet, and
// anything below a kept folder, there or not yet, are refused through a second mount of the folder, of one below
// it, or of the one a kept folder is to be made in. The mounts live in a mount namespace of a child process, gone
// with it.
TEST(RunFilesTest, AnotherMountOfAFolderLeadsToTheSameFiles)
{
    TempFolder dir;
    std::ofstream(dir / "in.wav") << "sound";
    std::ofstream(dir / "kept.plist") << "status";
    std::ofstream(dir / "other") << "another file";
    fs::create_directories(dir / "keep/deep");
    std::ofstream(dir / "keep/deep/events.jsonl") << "{}";
    for (const char* mountPoint : {"m-keep", "m-deep", "m-all"})
        fs::create_directories(dir / mountPoint);

    RunFiles files;
    files.addInput("--audio-in", dir / "in.wav");
    files.addKept(dir / "kept.plist");
    files.addKept(dir / "not-yet.plist");
    files.addKeptFolder(dir / "keep");
    files.addKeptFolder(dir / "later");

    const std::string keep = "the app keeps its own files in " + (dir / "keep");
    const struct {
        std::string path;
        std::string refusal; // empty: it may be written
    } cases[] = {
        // m-keep: the kept folder mounted again.
        {dir / "m-keep", keep},
        {dir / "m-keep/deep/events.jsonl", keep},
        {dir / "m-keep/new.png", keep},
        // m-deep: a folder below it.
        {dir / "m-deep/events.jsonl", keep},
        {dir / "m-deep/new/later.png", keep},
        // m-all: the folder all of them are in.
        {dir / "m-all/kept.plist", "the app keeps that file in its home"},
        {dir / "m-all/not-yet.plist", "the app keeps that file in its home"},
        {dir / "m-all/later/x.png", "the app keeps its own files in " + (dir / "later")},
        {dir / "m-all/in.wav", "it is the file --audio-in reads"},
        {dir / "m-all/other", ""},
        {dir / "m-all/new.png", ""},
        {dir / "m-keep/../other", ""},
    };

    auto [said, status] = inChildProcess(true, [&] {
        auto say = [](const std::string& text) { return ::write(STDERR_FILENO, text.data(), text.size()); };
        const std::pair<std::string, std::string> mounts[] = {{dir / "keep", dir / "m-keep"},
            {dir / "keep/deep", dir / "m-deep"}, {dir.path(), dir / "m-all"}};
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            say(std::string("no mount namespace: ") + std::strerror(errno));
            return 77;
        }
        for (const auto& [from, to] : mounts)
            if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                say("no bind mount of " + from + ": " + std::strerror(errno));
                return 77;
            }
        for (const auto& c : cases)
            say(files.conflict(c.path) + "\n");
        return 0;
    });
    if (status == 77)
        GTEST_SKIP() << "a second mount cannot be made here (" << said << ")";
    ASSERT_EQ(status, 0) << said;
    std::vector<std::string> refusals;
    for (size_t start = 0, end; (end = said.find('\n', start)) != std::string::npos; start = end + 1)
        refusals.push_back(said.substr(start, end - start));
    ASSERT_EQ(refusals.size(), std::size(cases)) << said;
    for (size_t i = 0; i < refusals.size(); ++i)
        EXPECT_EQ(refusals[i], cases[i].refusal) << cases[i].path;
    EXPECT_TRUE(fs::is_empty(dir / "m-keep")) << "the mounts stay in the child";
}

} // namespace

#include "Platform/Foundation/RunFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    EXPECT_EQ(files.firstConflictingOutput(), "");

    // A file made after the outputs were named counts when they are checked.
    files.addOutput("--screenshot", dir / "shot.png");
    fs::create_hard_link(dir / "kept.plist", dir / "shot.png");
    EXPECT_EQ(files.firstConflictingOutput(),
        "--screenshot " + (dir / "shot.png") + ": the app keeps that file in its home");
}

} // namespace

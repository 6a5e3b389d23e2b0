// What a run writes, as whoever started it sees it: each output not written whole (--audio-out, --screenshot, a
// script line's screenshot or texts) is said on the terminal and ends the run with status 1, and the log stays
// within bounds from one start to the next, as do the usage events.
#include "AppRunFixture.h"
#include "Support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class RunOutputsTest : public AppRunFixture {
protected:
    RunOutputsTest()
        : AppRunFixture("run-outputs-test")
    {
    }

    size_t occurrences(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// Every script line whose files were not written is named once at the end, neither the run's input nor a file the
// home keeps was written over, and the status is 1; a line due after the quit never ran and is no failure.
TEST_F(RunOutputsTest, EachOutputNotWrittenIsSaidAndEndsTheRunWithStatusOne)
{
    const fs::path recording = dir / "recording.wav";
    writeVoiceWav(recording, std::vector<int16_t>(11025, 0));
    const std::string recorded = readText(recording);
    const fs::path missing = dir / "missing";
    // A texts line writes BASE.json beside its pictures: here the home's settings.
    const fs::path settings = home / "settings.json";
    fs::create_directories(home);
    std::ofstream(settings) << "{}\n";
    std::ofstream(dir / "script.txt") << "at 1 screenshot " << (missing / "shot.png").string() << "\n"
                                      << "at 1 screenshot /dev/full\n"
                                      << "at 1 texts " << (missing / "texts").string() << "\n"
                                      << "at 1 screenshot " << recording.string() << "\n"
                                      << "at 1 texts " << (home / "settings").string() << "\n"
                                      << "at 1.5 screenshot " << (dir / "written.png").string() << "\n"
                                      << "at 100 screenshot " << (missing / "late.png").string() << "\n";
    EXPECT_EQ(run("--audio-in '" + recording.string() + "' --audio-out none --script '" + (dir / "script.txt").string()
                  + "' --quit-after 3"),
        1);

    const std::string said = readText(dir / "stderr");
    for (const std::string& line : {"tavrin: script line 1's screenshot " + (missing / "shot.png").string()
                 + " was not written: it could not be saved (the log says why)\n",
             std::string("tavrin: script line 2's screenshot /dev/full was not written: it could not be saved (the log "
                         "says why)\n"),
             "tavrin: script line 3's texts " + (missing / "texts").string()
                 + " was not written: it could not be saved (the log says why)\n",
             "tavrin: script line 4's screenshot " + recording.string()
                 + " was not written: it is the file --audio-in reads\n",
             "tavrin: script line 5's texts " + (home / "settings").string() + " was not written: " + settings.string()
                 + ": the app keeps that file in its home\n"}) {
        EXPECT_EQ(occurrences(said, line), 1u) << line << "\nin:\n" << said;
    }
    EXPECT_EQ(occurrences(said, "\n"), 5u) << said;
    EXPECT_EQ(said.find("late.png"), std::string::npos) << said;
    EXPECT_EQ(readText(recording), recorded);
    EXPECT_EQ(readText(settings), "{}\n");
    EXPECT_TRUE(fs::is_regular_file(dir / "written.png"));
}

// A disk that fills during the run, or a file-size limit (ulimit -f) the app was started with, whose signal a shell
// leaves at its default: the sound output and the screenshot at quit are cut short or missing, which the status and
// the terminal say, and no temporary file of the screenshot is left beside it; the log, which cannot take another
// line either, says so once, and only there: the screenshot's reason is said on the terminal, as the log cannot say it.
TEST_F(RunOutputsTest, AFullDiskEndsTheRunWithStatusOne)
{
    const fs::path recording = dir / "recording.wav";
    writeVoiceWav(recording, std::vector<int16_t>(11025, 0));
    const fs::path log = home / "Library" / "Logs" / "tavrin.log";
    const fs::path outputs = dir / "outputs";
    const fs::path sound = outputs / "reply.wav";
    const fs::path shot = outputs / "end.png";
    for (auto signal : {FileSizeLimit::Signal::Ignored, FileSizeLimit::Signal::AtItsDefault}) {
        SCOPED_TRACE(signal == FileSizeLimit::Signal::Ignored ? "signal ignored" : "signal at its default");
        fs::remove_all(home);
        fs::remove_all(outputs);
        fs::create_directories(outputs);
        fs::create_directories(log.parent_path());
        std::ofstream(log) << std::string(70 * 1024, '.') << "\n";
        int status = 0;
        {
            // 64 KiB: three seconds of sound, and less than a screenshot or the log already there.
            FileSizeLimit disk(64 * 1024, signal);
            ASSERT_TRUE(disk.applied());
            status = run("--audio-in '" + recording.string() + "' --audio-out '" + sound.string() + "' --screenshot '"
                + shot.string() + "' --quit-after 5");
        }
        EXPECT_EQ(status, 1);
        const std::string said = readText(dir / "stderr");
        EXPECT_EQ(occurrences(said, "tavrin: the sound output --audio-out " + sound.string() + " was not written: "),
            1u)
            << said;
        EXPECT_EQ(occurrences(said,
                      "tavrin: the screenshot --screenshot " + shot.string()
                          + " was not written: it could not be saved (File too large)\n"),
            1u)
            << said;
        EXPECT_EQ(occurrences(said, "tavrin: the log " + log.string() + " cannot be written (File too large)"), 1u)
            << said;
        EXPECT_EQ(occurrences(said, "\n"), 3u) << said;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(outputs))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"reply.wav"});
    }
}

// Under --virtual-time the sound output holds exactly --quit-after seconds, 11025 samples a second: a whole number of
// seconds, where the device's tick falls on the quit, and a fraction of one.
TEST_F(RunOutputsTest, AVirtualTimeRunsSoundIsAsLongAsTheRun)
{
    const fs::path sound = dir / "sound.wav";
    const struct {
        const char* quitAfter;
        size_t samples;
    } runs[] = {{"2", 22050}, {"0.55", 6064}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.quitAfter);
        fs::remove_all(home);
        ASSERT_EQ(run("--audio-in none --audio-out '" + sound.string() + "' --quit-after " + r.quitAfter), 0)
            << readText(dir / "stderr");
        EXPECT_EQ(readVoiceWav(sound).size(), r.samples);
    }
}

// At a start the log and the usage-event file, each past 1 MiB, become the one earlier file, NAME.1, in place of
// the one before; one of 1 MiB stays and grows.
TEST_F(RunOutputsTest, ALargeLogIsSetAsideAtTheStart)
{
    const fs::path logs = home / "Library" / "Logs";
    const struct {
        const char* file;
        const char* fromThisRun; // what a run writes there
    } files[] = {{"tavrin.log", "Application: will terminate"}, {"events.jsonl", "\"event\":\"AppLaunched\""}};
    fs::create_directories(logs);
    for (const auto& f : files) {
        std::ofstream(logs / (std::string(f.file) + ".1")) << "the run before\n";
        std::ofstream(logs / f.file) << std::string(1024 * 1024 - 1, '.') << "\n";
    }
    ASSERT_EQ(run("--audio-in none --audio-out none --quit-after 0"), 0) << readText(dir / "stderr");
    std::vector<std::string> grown;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        EXPECT_GT(fs::file_size(logs / f.file), 1024u * 1024u);
        // Compared, not printed: a wrong one holds a megabyte.
        EXPECT_TRUE(readText(logs / (std::string(f.file) + ".1")) == "the run before\n") << "1 MiB stays";
        grown.push_back(readText(logs / f.file));
    }

    ASSERT_EQ(run("--audio-in none --audio-out none --quit-after 0"), 0) << readText(dir / "stderr");
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].file);
        EXPECT_TRUE(readText(logs / (std::string(files[i].file) + ".1")) == grown[i]) << "the larger one is set aside";
        const std::string now = readText(logs / files[i].file);
        EXPECT_LT(now.size(), 64u * 1024u);
        EXPECT_NE(now.find(files[i].fromThisRun), std::string::npos) << now;
    }
}

} // namespace

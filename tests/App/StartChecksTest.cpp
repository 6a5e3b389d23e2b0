// What the app is started with: a microphone file in any format works; a home, bundle, microphone file,
// script, screenshot or sound output path that cannot be used, or an output that is a file the run reads or keeps,
// stops the start with a message saying what and why, and exit status 2. What it says is shown printable.
#include "AppRunFixture.h"
#include "Classes/Engine/SpokenUtterance.h"
#include "Platform/Foundation/Paths.h"
#include "Support/ScreenPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

class StartChecksTest : public AppRunFixture {
protected:
    StartChecksTest()
        : AppRunFixture("start-checks-test")
    {
    }
};

// A sentence in a 44.1 kHz stereo MP3 is heard as from a microphone and answered.
TEST_F(StartChecksTest, ASentenceInAnMp3IsAnswered)
{
    std::string error;
    spoken::Utterance u = spoken::make(dir / "speech", "The quick brown fox jumps over the lazy dog", 50, error, 0.4,
        11.0, 2.0);
    ASSERT_FALSE(u.stream.empty()) << error;
    writeVoiceWav(dir / "speech.wav", u.stream);
    std::string convert = "ffmpeg -nostdin -loglevel error -y -i '" + (dir / "speech.wav").string()
        + "' -ar 44100 -ac 2 '" + (dir / "speech.mp3").string() + "'";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    // A drink first: the dog puts its newspaper down and answers in the changed voice.
    const ScreenPlaces places("tablet", TAVRIN_RESOURCES);
    ASSERT_TRUE(places.loaded());
    std::ofstream((dir / "script.txt").string()) << "at 0.5 tap " << str(places.button("drink")) << "\n";
    ASSERT_EQ(run("--audio-in '" + (dir / "speech.mp3").string() + "' --audio-out '" + (dir / "reply.wav").string()
                  + "' --script '" + (dir / "script.txt").string() + "' --quit-after 20"),
        0);

    std::vector<int16_t> reply = readVoiceWav(dir / "reply.wav");
    ASSERT_GT(reply.size(), u.voiceEnd);
    // As soon as the sentence's end is heard, as from a WAV file.
    EXPECT_TRUE(soundBeginsAt(reply, u.voiceEnd, replyStart(u.voiceEnd)));
    auto [peak, first, last] = spoken::loudStretch(reply, u.voiceEnd);
    ASSERT_GT(peak, 3000) << "the dog answered";
    EXPECT_GT(double(last - first), 1.3 * double(u.voiceEnd - u.voiceStart)) << "in the slower voice";
}

// FFmpeg keeps its remarks on a damaged microphone file off the terminal, while the app can still write there:
// its warnings go nowhere, its errors to the log in the log's own words.
TEST_F(StartChecksTest, FFmpegsRemarksStayOffTheTerminal)
{
    // Cut inside its last sample: FFmpeg warns of a corrupt packet, and the rest plays.
    writeVoiceWav(dir / "cut.wav", std::vector<int16_t>(1000, 1000));
    fs::resize_file(dir / "cut.wav", fs::file_size(dir / "cut.wav") - 1);
    EXPECT_EQ(run("--audio-in '" + (dir / "cut.wav").string() + "' --audio-out none --quit-after 1"), 0);
    std::string printed = readText(dir / "stdout") + readText(dir / "stderr");
    EXPECT_EQ(printed.find(" @ 0x"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Packet corrupt"), std::string::npos) << printed;

    // A header and no sound: the start stops on the file, and makes no home for a log of it.
    fs::remove_all(home);
    const fs::path noSound = dir / "no-sound.wav";
    std::ofstream(noSound, std::ios::binary)
        << std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x11\x2b\0\0\x22\x56\0\0\x02\0\x10\0", 36);
    EXPECT_EQ(run("--audio-in '" + noSound.string() + "' --audio-out none --quit-after 1"), 2);
    printed = readText(dir / "stdout") + readText(dir / "stderr");
    EXPECT_EQ(printed.find(" @ 0x"), std::string::npos) << printed;
    EXPECT_NE(printed.find("tavrin: --audio-in " + noSound.string()), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(home));
}

// Each unusable path stops the start at once: status 2, a message naming it and the reason, nothing run.
TEST_F(StartChecksTest, UnusablePathsStopTheStart)
{
    fs::path file = dir / "a-file";
    std::ofstream(file) << "not a folder\n";
    fs::path fifo = dir / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path text = dir / "notes.wav";
    std::ofstream(text) << "no sound in here\n";
    fs::path emptyBundle = dir / "empty-bundle";
    fs::create_directories(emptyBundle / "AnimationsTavIpad" / "default");
    fs::path scriptFolder = dir / "scripts";
    fs::create_directories(scriptFolder);

    struct Case {
        std::string arguments;
        std::string named;
        std::string reason;
    };
    const Case cases[] = {
        {"--home '" + file.string() + "'", file.string(), "is not a folder"},
        {"--home '" + (file / "home").string() + "'", (file / "home").string(), "cannot be created"},
        {"--resources '" + (dir / "missing").string() + "'", (dir / "missing").string() + " (from --resources)",
            "it is missing"},
        {"--resources '" + emptyBundle.string() + "'", emptyBundle.string(), "no frames for the tablet"},
        {"--audio-in '" + (dir / "missing.wav").string() + "'", (dir / "missing.wav").string(), "No such file"},
        {"--audio-in '" + fifo.string() + "'", fifo.string(), "not a regular file"},
        {"--audio-in '" + text.string() + "'", text.string(), ""},
        {"--script '" + scriptFolder.string() + "'", scriptFolder.string(), "it is a folder"},
        // Read before the home is held, never waited on, never past its limit.
        {"--script '" + fifo.string() + "'", fifo.string(), "it is not a regular file"},
        {"--script /dev/zero", "/dev/zero", "it is not a regular file"},
        {"--screenshot /dev/null", "/dev/null", "it is not a regular file"},
        {"--screenshot '" + scriptFolder.string() + "'", scriptFolder.string(), "it is a folder"},
        {"--screenshot '" + (dir / "missing" / "shot.png").string() + "'", (dir / "missing").string(), "is missing"},
        {"--audio-out '" + scriptFolder.string() + "'", scriptFolder.string(), "it is a folder"},
        {"--audio-out '" + (dir / "missing" / "reply.wav").string() + "'", (dir / "missing").string(), "is missing"},
        {"--audio-out '" + fifo.string() + "'", fifo.string(), "it is not a regular file"},
        // A folder that takes no new file, whatever its permissions say.
        {"--screenshot /proc/version", "/proc/version", "no file can be made in its folder"},
        {"--audio-out /proc/tavrin.wav", "/proc/tavrin.wav", "no file can be made in its folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        fs::remove_all(home);
        std::string arguments = c.arguments;
        if (arguments.find("--audio-in") == std::string::npos)
            arguments += " --audio-in none";
        if (arguments.find("--audio-out") == std::string::npos)
            arguments += " --audio-out none";
        EXPECT_EQ(run(arguments + " --quit-after 1", "timeout -s KILL 20"), 2);
        std::string printed = readText(dir / "stderr");
        EXPECT_NE(printed.find("tavrin: "), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.named), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.reason), std::string::npos) << printed;
        if (c.arguments.find("--home") == std::string::npos) {
            EXPECT_FALSE(fs::exists(home)) << "a refused start makes no home";
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A resources folder that lacks a piece a run on its device reads, or holds it spoilt, is refused before anything
// runs: the refusal says where the folder came from, the first such piece and the install component that brings it,
// and a device whose frames are there. The folder stands in for a split install: links to the build's pieces.
TEST_F(StartChecksTest, AnIncompleteResourcesFolderIsRefusedWithItsMend)
{
    const fs::path built = TAVRIN_RESOURCES;
    const fs::path bundle = dir / "bundle";
    auto assemble = [&] {
        fs::remove_all(bundle);
        fs::create_directories(bundle);
        for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
            const fs::path name = entry.path().filename();
            if (name != "Layout" && name != "Store") {
                fs::create_symlink(entry.path(), bundle / name);
                continue;
            }
            // Folders of links, so that a file in them can be spoilt here.
            fs::create_directories(bundle / name);
            for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
                fs::create_symlink(file.path(), bundle / name / file.path().filename());
        }
    };
    // In place of the link, never through it into the build's file.
    auto spoil = [&](const std::string& name, const std::string& text) {
        fs::remove(bundle / name);
        std::ofstream(bundle / name) << text;
    };
    auto remove = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            fs::remove_all(bundle / name);
    };
    struct Case {
        const char* device;
        std::function<void()> change;
        std::string said;
    };
    const std::string install = ": install the resources component";
    const std::string again = ": install the resources component again";
    const Case cases[] = {
        {"tablet", [&] { remove({"AnimationsTavIpad"}); },
            "no frames for the tablet: install the frames-tablet component, or start with --device phone"},
        {"tablet",
            [&] {
                remove({"AnimationsTavIpad", "AnimationsTavLow"});
            },
            "no frames for the tablet: install the frames-tablet component, or start with --device phone-retina"},
        {"phone-retina",
            [&] {
                remove({"AnimationsTavIpad", "AnimationsTavLow", "AnimationsTav"});
            },
            "no frames for the phone-retina: install the frames-phone-retina component"},
        {"phone", [&] { remove({"Layout/layout-phone.json"}); }, "it has no Layout/layout-phone.json" + install},
        {"tablet", [&] { spoil("Layout/layout-tablet.json", "{\"buttons\": {\"drink\": "); },
            "its Layout/layout-tablet.json is not a layout" + again},
        // The first piece missing is named.
        {"tablet",
            [&] {
                remove({"Layout", "about.html"});
            },
            "it has no Layout/layout-tablet.json" + install},
        {"tablet", [&] { remove({"SoundsTav"}); }, "it has no SoundsTav/" + install},
        {"tablet",
            [&] {
                remove({"SoundsTav"});
                fs::create_directories(bundle / "SoundsTav");
            },
            "its SoundsTav/ holds no sounds" + again},
        {"tablet", [&] { remove({"Store"}); }, "it has no Store/products.json" + install},
        {"tablet", [&] { spoil("Store/products.json", "[{\"id\": \"tube\", "); },
            "its Store/products.json is not the store's product table" + again},
        {"tablet", [&] { remove({"about.html"}); }, "it has no about.html" + install},
        {"tablet", [&] { remove({"Info.plist"}); }, "it has no Info.plist" + install},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        assemble();
        c.change();
        EXPECT_EQ(run("--device " + std::string(c.device) + " --resources '" + bundle.string()
                      + "' --audio-in none --audio-out none --quit-after 1"),
            2);
        EXPECT_EQ(readText(dir / "stderr"),
            "tavrin: resources folder " + bundle.string() + " (from --resources): " + c.said + "\n");
        EXPECT_FALSE(fs::exists(home));
    }
    // The whole folder runs, read where the option says.
    assemble();
    EXPECT_EQ(run("--resources '" + bundle.string() + "' --audio-in none --audio-out none --quit-after 1"), 0)
        << readText(dir / "stderr");
    const std::string log = readText(home / "Library" / "Logs" / "tavrin.log");
    EXPECT_NE(log.find("Resources: " + bundle.string() + " (from --resources)"), std::string::npos) << log;
}

// A low soft limit on open files is raised by the start itself, and the run opens all it needs; a hard limit too low
// for a run is refused before anything runs, saying so. (Eight, not fewer: a sanitized build's runtime needs a few
// of its own before the app's first line.)
TEST_F(StartChecksTest, ALowOpenFilesLimitIsRaisedOrRefused)
{
    EXPECT_EQ(run("--audio-in none --audio-out none --quit-after 1", "prlimit --nofile=8:8"), 2);
    EXPECT_EQ(readText(dir / "stderr"), "tavrin: too few open files allowed (ulimit -n 8): a run needs 64\n");
    EXPECT_FALSE(fs::exists(home));

    EXPECT_EQ(run(quietDevices(3) + "--quit-after 3 --screenshot '" + (dir / "shot.png").string() + "'",
                  "prlimit --nofile=8:1024"),
        0)
        << readText(dir / "stderr");
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
    const std::string log = readText(home / "Library" / "Logs" / "tavrin.log");
    EXPECT_NE(log.find("Resources: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Too many open files"), std::string::npos) << log;
}

// An output that is a file the run reads, another output, or a file the app keeps in its home (its settings, and
// anything below its Documents/ and Library/, there or not yet) stops the start: compared as files where they are
// there (a hard link to it), by the place named where they are not yet. The file it would have replaced is left as
// it was, and so is the folder it would have been written in.
TEST_F(StartChecksTest, AnOutputNeverReplacesWhatTheRunReadsOrKeeps)
{
    const fs::path recording = dir / "recording.wav";
    writeVoiceWav(recording, std::vector<int16_t>(1103, 500));
    const std::string recorded = readText(recording);
    fs::create_hard_link(recording, dir / "recording-link.wav");
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << "at 0.5 tap 10 10\n";
    const fs::path status = home / "Documents" / "characterStatus.plist";
    const fs::path later = home / "Library" / "Caches" / "later.png";
    // What the app keeps, each with what it holds.
    const std::vector<std::pair<fs::path, std::string>> kept = {
        {home / "Library" / "Logs" / "tavrin.log", "an earlier run\n"},
        {home / "Library" / "Logs" / "events.jsonl", "{\"event\":\"AppLaunched\"}\n"},
        {home / "Documents" / "sharingSettings.plist", "<plist/>\n"},
        {home / "settings.json", "{}\n"},
    };
    const std::string documents = "the app keeps its own files in " + (home / "Documents").string();
    const std::string library = "the app keeps its own files in " + (home / "Library").string();
    // What a folder holds, but for what the run prints.
    auto listing = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name != "stdout" && name != "stderr")
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };

    struct Case {
        std::string arguments;
        std::string said;
    };
    const Case cases[] = {
        {"--audio-in '" + recording.string() + "' --audio-out '" + (dir / "recording-link.wav").string() + "'",
            "--audio-out " + (dir / "recording-link.wav").string() + ": it is the file --audio-in reads"},
        // Not there yet: the same place.
        {"--screenshot '" + (home / "Documents" / ".." / "Documents" / "characterStatus.plist").string() + "'",
            documents},
        {"--screenshot '" + later.string() + "'", library},
        // There: the same file, under its name or another.
        {"--screenshot '" + (dir / "log-link").string() + "'", library},
        {"--audio-out '" + (home / "Library" / "Logs" / "events.jsonl").string() + "'", library},
        {"--screenshot '" + (home / "Documents" / "sharingSettings.plist").string() + "'", documents},
        {"--screenshot '" + (home / "settings.json").string() + "'", "the app keeps that file in its home"},
        {"--script '" + script.string() + "' --screenshot '" + (dir / "." / "script.txt").string() + "'",
            "--screenshot " + (dir / "." / "script.txt").string() + ": it is the file --script reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        fs::remove_all(home);
        fs::create_directories(home / "Documents");
        fs::create_directories(later.parent_path());
        for (const auto& [path, text] : kept) {
            fs::create_directories(path.parent_path());
            std::ofstream(path) << text;
        }
        fs::remove(dir / "log-link");
        fs::create_hard_link(kept[0].first, dir / "log-link");
        std::string arguments = c.arguments;
        if (arguments.find("--audio-in") == std::string::npos)
            arguments += " --audio-in none";
        if (arguments.find("--audio-out") == std::string::npos)
            arguments += " --audio-out none";
        const std::vector<std::string> before = listing(dir);
        EXPECT_EQ(run(arguments + " --quit-after 1"), 2);
        std::string printed = readText(dir / "stderr");
        EXPECT_EQ(printed.rfind("tavrin: ", 0), 0u) << printed;
        EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
        EXPECT_EQ(readText(recording), recorded);
        for (const auto& [path, text] : kept)
            EXPECT_EQ(readText(path), text) << path;
        EXPECT_FALSE(fs::exists(status));
        EXPECT_FALSE(fs::exists(later));
        EXPECT_TRUE(readText(script) == "at 0.5 tap 10 10\n") << "the script was written over";
        // The start may try a file in an output's folder, and takes it away again.
        EXPECT_EQ(listing(dir), before);
    }
}

// An output below a folder the app keeps its files in is refused as one while that folder is not made yet, and so
// is one in place of its settings while the home is not made yet; the home stays missing.
TEST_F(StartChecksTest, AnOutputWhereTheAppWillKeepItsFilesIsRefusedBeforeTheHomeIsMade)
{
    struct Case {
        std::string arguments;
        std::string said;
    };
    const fs::path shot = home / "Library" / "shot.png";
    const fs::path reply = home / "Documents" / "new" / "reply.wav";
    const fs::path settings = home / "settings.json";
    const Case cases[] = {
        {"--screenshot '" + shot.string() + "' --audio-out none",
            "tavrin: --screenshot " + shot.string() + ": the app keeps its own files in "
                + (home / "Library").string()},
        {"--audio-out '" + reply.string() + "'",
            "tavrin: --audio-out " + reply.string() + ": the app keeps its own files in "
                + (home / "Documents").string()},
        {"--screenshot '" + settings.string() + "' --audio-out none",
            "tavrin: --screenshot " + settings.string() + ": the app keeps that file in its home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments + " --audio-in none --quit-after 1"), 2);
        EXPECT_EQ(readText(dir / "stderr"), c.said + "\n");
        EXPECT_FALSE(fs::exists(home));
    }
}

// Another mount of the home or of its Documents/ is another route to the same files: an output through it is
// refused as the file or folder it leads to, there or not yet. The app runs in a mount namespace of its own, where
// the second mounts are made; they end with it.
TEST_F(StartChecksTest, AnOutputThroughAnotherMountIsRefusedAsWhatItLeadsTo)
{
    const fs::path documents = dir / "documents-too";
    const fs::path homeToo = dir / "home-too";
    for (const fs::path& folder : {home / "Documents", home / "Library", documents, homeToo})
        fs::create_directories(folder);
    const std::vector<std::pair<fs::path, std::string>> kept = {
        {home / "Documents" / "GridApps.json", "[{\"name\":\"x\"}]\n"},
        {home / "Documents" / "sharingSettings.plist", "<plist/>\n"},
    };
    for (const auto& [path, text] : kept)
        std::ofstream(path) << text;
    const std::string mounts = "mount --bind \"" + (home / "Documents").string() + "\" \"" + documents.string()
        + "\" && mount --bind \"" + home.string() + "\" \"" + homeToo.string() + "\"";
    const std::string inNamespace = "unshare --mount --propagation private sh -c '" + mounts;
    if (std::system((inNamespace + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no second mount can be made here (unshare --mount, mount --bind)";

    const std::string inDocuments = "the app keeps its own files in " + (home / "Documents").string();
    struct Case {
        std::string arguments;
        std::string said;
    };
    const Case cases[] = {
        {"--screenshot '" + (documents / "GridApps.json").string() + "'", inDocuments},
        {"--audio-out '" + (documents / "sharingSettings.plist").string() + "'", inDocuments},
        {"--screenshot '" + (documents / "new.png").string() + "'", inDocuments},
        {"--screenshot '" + (homeToo / "Library" / "Caches" / "later.png").string() + "'",
            "the app keeps its own files in " + (home / "Library").string()},
        {"--screenshot '" + (homeToo / "settings.json").string() + "'", "the app keeps that file in its home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string arguments = c.arguments;
        if (arguments.find("--audio-out") == std::string::npos)
            arguments += " --audio-out none";
        EXPECT_EQ(run(arguments + " --audio-in none --quit-after 1", inNamespace + " && exec \"$0\" \"$@\"'"), 2);
        std::string printed = readText(dir / "stderr");
        EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
        for (const auto& [path, text] : kept)
            EXPECT_EQ(readText(path), text) << path;
        EXPECT_FALSE(fs::exists(home / "settings.json"));
        EXPECT_FALSE(fs::exists(home / "Library" / "Caches"));
    }
    EXPECT_TRUE(fs::is_empty(documents)) << "the mounts ended with the runs";
}

// A folder the user cannot write to stops the start: the home or one of its folders, there already; the folder a
// missing home would be made in; an output's folder. Root may write anywhere, so as root the app runs without the
// right to override a folder's permissions (the temporary folder stays its own, however closed to others it is).
TEST_F(StartChecksTest, AFolderTheUserCannotWriteToStopsTheStart)
{
    const std::string asUser = ::geteuid() == 0
        ? "setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-all"
        : "";
    auto closed = [](const fs::path& folder) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(0555));
    };
    const fs::path mine = dir / "mine";
    const fs::path open = dir / "open";
    const fs::path shut = dir / "shut";
    for (const fs::path& home : {mine, open})
        for (const std::string& folder : platform::Paths::foldersOf(home.string()))
            fs::create_directories(folder);
    fs::remove(mine / "Library" / "Logs");
    closed(mine / "Library" / "Logs");
    closed(shut);
    home = open;
    if (run("--help", asUser) != 0)
        GTEST_SKIP() << "the app cannot be run without its rights here: " << readText(dir / "stderr");

    struct Case {
        fs::path home;
        std::string arguments;
        std::string said;
    };
    const fs::path shot = shut / "shot.png";
    const Case cases[] = {
        {shut, "", "home folder " + shut.string() + ": " + shut.string() + " cannot be written to"},
        {mine, "",
            "home folder " + mine.string() + ": " + (mine / "Library" / "Logs").string() + " cannot be written to"},
        {shut / "home", "",
            "home folder " + (shut / "home").string() + ": " + (shut / "home").string()
                + " cannot be created: " + shut.string() + " cannot be written to"},
        {open, "--screenshot '" + shot.string() + "'",
            "--screenshot " + shot.string() + ": its folder " + shut.string() + " cannot be written to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.string() + " " + c.arguments);
        home = c.home;
        EXPECT_EQ(run(c.arguments + " --audio-in none --audio-out none --quit-after 1", asUser), 2);
        EXPECT_EQ(readText(dir / "stderr"), "tavrin: " + c.said + "\n");
    }
    EXPECT_TRUE(fs::is_empty(shut));
}

// --help says what the README's list of options says, and ends with status 0; a help that cannot be written (a full
// disk) ends with status 1 and says so.
TEST_F(StartChecksTest, TheHelpIsTheReadmesListOfOptions)
{
    const std::string help = "'" + std::string(TAVRIN_BINARY) + "' --help 2>'" + (dir / "stderr").string() + "' >";
    EXPECT_EQ(apptest::runApp(help + "'" + (dir / "help").string() + "'", dir / "sanitizer"), 0);
    EXPECT_EQ(readText(dir / "stderr"), "");
    EXPECT_EQ(run("-h"), 0);
    EXPECT_EQ(readText(dir / "stdout"), readText(dir / "help"));
    const std::string readme = readText(fs::path(TEST_SOURCE_DIR) / ".." / ".." / "README.md");
    const size_t section = readme.find("\n## Platform options\n");
    ASSERT_NE(section, std::string::npos);
    const size_t start = readme.find("```\n", section) + 4;
    EXPECT_EQ(readme.substr(start, readme.find("```\n", start) - start), readText(dir / "help"));

    EXPECT_EQ(apptest::runApp(help + "/dev/full", dir / "sanitizer"), 1);
    EXPECT_EQ(readText(dir / "stderr"), "tavrin: the help could not be written: No space left on device\n");
}

// Whatever comes from outside (an option's value, a path, a script's line) reaches the terminal as text: each
// control character, C1 control and bidirectional control shows as '?', and the line stays one line.
TEST_F(StartChecksTest, OutsideTextReachesTheTerminalPrintable)
{
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << std::string("at 1 tap \xe2\x80\xae") + "01 2\n";
    const fs::path gone = dir / (std::string("gone\xc2\x9b") + "31m");
    struct Case {
        std::string arguments;
        std::string shown;
    };
    const Case cases[] = {
        {"--device '\x1b[31mRED'", "unknown device '?[31mRED'"},
        {"--screenshot '" + gone.string() + "/x.png'", "gone?31m"},
        {"--script '" + script.string() + "'", "tap ?01 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        run(c.arguments + " --audio-in none --audio-out none --quit-after 1");
        std::string printed = readText(dir / "stdout") + readText(dir / "stderr");
        EXPECT_NE(printed.find(c.shown), std::string::npos) << printed;
        for (const char* control : {"\x1b", "\xc2\x9b", "\xe2\x80\xae"})
            EXPECT_EQ(printed.find(control), std::string::npos) << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    }
}

} // namespace

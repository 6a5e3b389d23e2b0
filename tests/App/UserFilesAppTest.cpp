// The whole app against what a user's machine may hold in its home: a damaged status file is kept beside the
// fresh one, a FIFO as the log or the event log neither stops the start nor receives anything, and what
// killed saves left behind is removed at the next start.
#include "AppRunFixture.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Archivable.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/KeyedEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class UserFilesAppTest : public AppRunFixture {
protected:
    UserFilesAppTest()
        : AppRunFixture("user-files-app-test")
    {
    }

    // A run that is killed, and fails the test, should the app hang.
    int runWithin(int seconds, const std::string& arguments)
    {
        std::string command = "timeout -s KILL " + std::to_string(seconds) + " '" + TAVRIN_BINARY
            + "' --offscreen --virtual-time --home '" + home.string() + "' " + arguments + " >'"
            + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        return apptest::runApp(command, dir / "sanitizer");
    }
    std::string log() const { return readText(home / "Library" / "Logs" / "tavrin.log"); }
};

// A status as an earlier run saved it.
class SavedStatus : public platform::Archivable {
public:
    std::string archiveClassName() const override { return "TavStatus"; }
    void encodeWithCoder(platform::KeyedEncoder& coder) const override
    {
        const char* keys[] = {"tube1count", "tube2count", "tube3count", "tube4count"};
        const int32_t counts[] = {77, 66, 55, 44};
        for (int i = 0; i < 4; ++i)
            coder.encodeInt32(counts[i], keys[i]);
    }
    void initWithCoder(platform::KeyedDecoder&) override { }
};

// A status file cut short gives the run a fresh status, and the file is kept beside the new one, byte for byte.
TEST_F(UserFilesAppTest, ADamagedStatusFileIsKeptBesideTheFreshOne)
{
    auto archive = platform::KeyedArchive::archivedData(SavedStatus(), TavStatus::kRootKey);
    ASSERT_TRUE(archive);
    platform::Files::Bytes damaged(archive->begin(), archive->end() - 20);
    fs::create_directories(home / "Documents");
    const fs::path status = home / "Documents" / TavStatus::kFileName;
    ASSERT_TRUE(platform::Files::writeAtomically(status.string(), damaged));

    ASSERT_EQ(run(quietDevices(5) + "--quit-after 5"), 0);

    std::vector<fs::path> asides;
    for (const auto& entry : fs::directory_iterator(home / "Documents"))
        if (entry.path().filename().string().rfind("characterStatus.plist.unreadable-", 0) == 0)
            asides.push_back(entry.path());
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(platform::Files::read(asides[0].string()), damaged);
    EXPECT_NE(log().find(asides[0].string()), std::string::npos) << "the log names where it went";

    // The run saved a status of its own in its place.
    platform::Paths::setHome(home.string());
    auto fresh = TavStatus::loadStatus([] { return 0u; });
    EXPECT_NE(fresh->tube1Count(), 77);
    EXPECT_NE(platform::Files::read(status.string()), damaged);
}

// A FIFO as the log or the event log: the app starts and quits as usual, writes nothing into it, and says
// where its lines could not go.
TEST_F(UserFilesAppTest, AFifoAsALogDoesNotStopTheStart)
{
    for (const std::string name : {"tavrin.log", "events.jsonl"}) {
        SCOPED_TRACE(name);
        fs::remove_all(home);
        fs::create_directories(home / "Library" / "Logs");
        const fs::path fifo = home / "Library" / "Logs" / name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        EXPECT_EQ(runWithin(120, quietDevices() + "--quit-after 2"), 0);
        EXPECT_TRUE(fs::is_fifo(fifo));
        if (name == "tavrin.log") {
            std::string printed = readText(dir / "stderr");
            EXPECT_NE(printed.find("tavrin: the log " + fifo.string() + " cannot be used"), std::string::npos)
                << printed;
        } else {
            EXPECT_NE(log().find("Analytics: could not append to " + fifo.string()), std::string::npos) << log();
        }
    }
}

// What saves killed mid-way left behind (temporary files of saves and of downloads) in the folders the app saves in
// goes at the next start; the user's own files that only look alike stay, and so does every file of that shape
// elsewhere in the home, where the app saves nothing (beside its settings, which it only reads, or in a folder an
// output went to).
TEST_F(UserFilesAppTest, LeftoversOfKilledSavesGoAtTheNextStart)
{
    const fs::path leftovers[] = {home / "Documents" / ".characterStatus.plist.tmp-Ab12Cd",
        home / "Documents" / "newsSplashImage.download.download-Xy34Zw",
        home / "Library" / "Preferences" / ".tavrin.plist.tmp-Qq11Ww"};
    const fs::path own[] = {home / "Documents" / "notes.tmp-abcdef", home / "Documents" / ".draft.tmp-abc",
        home / ".settings.json.tmp-Ab12Cd", home / ".notes.txt.tmp-Ab12Cd", home / "exports" / ".shot.png.tmp-Qq11Ww",
        home / "exports" / "song.wav.download-Xy34Zw"};
    for (const auto& list : {std::vector<fs::path>(std::begin(leftovers), std::end(leftovers)),
             std::vector<fs::path>(std::begin(own), std::end(own))})
        for (const fs::path& path : list) {
            fs::create_directories(path.parent_path());
            ASSERT_TRUE(platform::Files::writeAtomically(path.string(), std::string("half a save")));
        }

    ASSERT_EQ(run(quietDevices() + "--quit-after 1"), 0);
    for (const fs::path& path : leftovers)
        EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : own)
        EXPECT_TRUE(fs::exists(path)) << path;
}

// A launch by an address builds the scene before the window is up: the microphone alert still comes up.
TEST_F(UserFilesAppTest, TheMicrophoneAlertShowsAfterALaunchByAddress)
{
    ASSERT_EQ(run("--audio-in none --audio-out none --open-url 'qztavrin://open' --quit-after 2"), 0);
    EXPECT_NE(log().find("AlertView: \"\" \"Plug in your microphone...\""), std::string::npos) << log();
    EXPECT_EQ(log().find("no window to show"), std::string::npos) << log();
}

} // namespace

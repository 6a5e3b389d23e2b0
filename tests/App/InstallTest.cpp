// Installing the app as a packager does, staged with DESTDIR under another prefix than the build's: the program
// with its desktop entries and icon, the resources and the phone's frames (the other screens' frames are most of
// the bundle's size and are installed the same way), then running the installed program from there.
#include "AppRunFixture.h"
#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("install-" + std::to_string(::getpid()));
        fs::remove_all(s_dir);
        fs::create_directories(s_dir);
        s_installed = true;
        for (const char* component : {"program", "resources", "frames-phone"}) {
            std::string command = "DESTDIR='" + stage().string()
                + "' '" CMAKE_COMMAND "' --install '" TAVRIN_BUILD_DIR "' --prefix /usr --component " + component
                + " >>'" + (s_dir / "install.log").string() + "' 2>&1";
            s_installed = std::system(command.c_str()) == 0 && s_installed;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    void SetUp() override { ASSERT_TRUE(s_installed) << readText(s_dir / "install.log"); }

    static fs::path stage() { return s_dir / "stage"; }
    static fs::path usr() { return stage() / "usr"; }

    // Runs a program with the arguments; what it printed is kept in the suite's folder.
    static int runProgram(const fs::path& program, const std::string& arguments)
    {
        return apptest::runApp("'" + program.string() + "' " + arguments + " >'" + (s_dir / "stdout").string() + "' 2>'"
                + (s_dir / "stderr").string() + "'",
            s_dir / "sanitizer");
    }

    // The installed app, offscreen on the virtual clock, in a fresh home; as the phone, whose frames are installed,
    // unless the arguments name a device.
    static int runInstalled(const std::string& arguments)
    {
        fs::remove_all(s_dir / "home");
        return runProgram(usr() / "bin" / "tavrin",
            "--offscreen --virtual-time "
                + std::string(arguments.find("--device") == std::string::npos ? "--device phone " : "")
                + "--audio-in none --audio-out none --home '" + (s_dir / "home").string() + "' " + arguments);
    }

    // Every regular file below a folder, by its path inside it.
    static std::set<std::string> filesBelow(const fs::path& folder)
    {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.insert(fs::relative(entry.path(), folder).string());
        return files;
    }

    static inline fs::path s_dir;
    static inline bool s_installed = false;
};

TEST_F(InstallTest, EachPartLandsInItsPlaceUnderThePrefix)
{
    // Everything inside DESTDIR, below the prefix given (/usr, not the build's /usr/local).
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(stage()))
        top.insert(entry.path().filename().string());
    EXPECT_EQ(top, std::set<std::string>{"usr"});

    fs::path program = usr() / "bin" / "tavrin";
    EXPECT_TRUE(fs::is_regular_file(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::others_exec, fs::perms::none);

    // The bundle as the app reads it, without the contact sheets, the generator's manifest and the frames of the
    // screens not installed.
    std::set<std::string> expected;
    for (const std::string& file : filesBelow(TAVRIN_RESOURCES)) {
        bool aid = file == "manifest.json" || file.rfind("contact-", 0) == 0;
        bool otherFrames = file.rfind("AnimationsTavIpad/", 0) == 0 || file.rfind("AnimationsTav/", 0) == 0;
        if (!aid && !otherFrames)
            expected.insert(file);
    }
    std::set<std::string> installed = filesBelow(usr() / "share" / "tavrin");
    std::vector<std::string> extra, missing;
    std::set_difference(installed.begin(), installed.end(), expected.begin(), expected.end(),
        std::back_inserter(extra));
    std::set_difference(expected.begin(), expected.end(), installed.begin(), installed.end(),
        std::back_inserter(missing));
    EXPECT_EQ(extra, std::vector<std::string>{});
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_TRUE(installed.count("Info.plist") && installed.count("Store/products.json"));

    EXPECT_EQ(filesBelow(usr() / "share" / "applications"),
        (std::set<std::string>{"tavrin.desktop", "tavrin-qztavrin.desktop"}));

    // The icon at the theme's sizes, each as large as its folder says, 48x48 among them.
    std::set<std::string> icons = filesBelow(usr() / "share" / "icons" / "hicolor");
    EXPECT_TRUE(icons.count("48x48/apps/tavrin.png"));
    for (const std::string& icon : icons) {
        SCOPED_TRACE(icon);
        int size = std::atoi(icon.c_str());
        EXPECT_EQ(icon, std::to_string(size) + "x" + std::to_string(size) + "/apps/tavrin.png");
        auto image = platform::Image::fromFile((usr() / "share" / "icons" / "hicolor" / icon).string());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), size);
        EXPECT_EQ(image->pixelHeight(), size);
    }
}

TEST_F(InstallTest, DesktopEntriesAreValidAndStartTheProgram)
{
    struct Case {
        const char* entry;
        std::map<std::string, std::string> keys; // an empty value: the key must be absent
    };
    const Case cases[] = {
        // The menu passes no address, and --open-url without one is refused.
        {"tavrin.desktop", {{"Exec", "tavrin"}, {"Icon", "tavrin"}, {"NoDisplay", ""}, {"MimeType", ""}}},
        {"tavrin-qztavrin.desktop",
            {{"Exec", "tavrin --open-url %u"}, {"NoDisplay", "true"}, {"MimeType", "x-scheme-handler/qztavrin;"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        fs::path entry = usr() / "share" / "applications" / c.entry;
        EXPECT_EQ(runProgram("desktop-file-validate", "'" + entry.string() + "'"), 0);
        EXPECT_EQ(readText(s_dir / "stdout") + readText(s_dir / "stderr"), "");
        std::map<std::string, std::string> values;
        std::istringstream lines(readText(entry));
        for (std::string line; std::getline(lines, line);)
            if (size_t equals = line.find('='); equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
        for (const auto& [key, value] : c.keys)
            EXPECT_EQ(values.count(key) ? values[key] : "", value) << key;
    }
}

TEST_F(InstallTest, InstalledProgramReadsTheResourcesBesideIt)
{
    ScopedEnvironment noFolder("TAVRIN_RESOURCES", nullptr);
    EXPECT_EQ(runInstalled("--quit-after 2"), 0) << readText(s_dir / "stderr");
    std::string log = readText(s_dir / "home" / "Library" / "Logs" / "tavrin.log");
    EXPECT_NE(log.find("Resources: " + (usr() / "share" / "tavrin").string() + " (beside the installed program)"),
        std::string::npos)
        << log;
}

// That the option comes before the environment is the choice's own test (ResourcesFolderTest); here the installed
// program hands the environment to it.
TEST_F(InstallTest, TheEnvironmentComesBeforeTheInstalledResources)
{
    const std::string named = (s_dir / "from-environment").string();
    ScopedEnvironment folder("TAVRIN_RESOURCES", named.c_str());
    // The folder does not exist: the start is refused, naming it.
    EXPECT_EQ(runInstalled("--quit-after 1"), 2);
    std::string printed = readText(s_dir / "stderr");
    EXPECT_EQ(printed, "tavrin: resources folder " + named + " (from TAVRIN_RESOURCES): it is missing\n");
}

// Started as the menu starts it, on the tablet, an install with the phone's frames only is refused with the mend: the
// component to install, or the device to start as.
TEST_F(InstallTest, AnInstallWithoutTheTabletsFramesSaysWhatToInstall)
{
    ScopedEnvironment noFolder("TAVRIN_RESOURCES", nullptr);
    EXPECT_EQ(runInstalled("--device tablet --quit-after 1"), 2);
    EXPECT_EQ(readText(s_dir / "stderr"),
        "tavrin: resources folder " + (usr() / "share" / "tavrin").string()
            + " (beside the installed program): no frames for the tablet: install the frames-tablet component, or "
              "start with --device phone\n");
}

} // namespace

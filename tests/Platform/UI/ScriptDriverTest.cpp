/*
 * Tests the script driver and the app's script and screenshot options. ScriptDriver::parse turns
 * script text into commands, each with its time, kind, arguments and source line, or fails with an
 * error naming the line and quoting it in printable form. pointOffScreen then checks the parsed
 * points against a device's screen in points, and load reads a script file within size and
 * file-type limits. A ScriptDriver plays commands on the window through the main run loop. runApp
 * starts the whole app binary with options, so the last tests check its screenshots, its error
 * text and its exit status.
 */
#include "UiFixture.h"

#include "Support/AppProcess.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/ScriptDriver.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

using ScriptDriverTest = UiFixture;

TEST(ScriptParseTest, ReadsEveryCommand)
{
    std::string error;
    auto commands = ScriptDriver::parse("# warm up\n"
                                        "at 0.5 tap 100 200\n"
                                        "\n"
                                        "at 1 drag 10 20 30 40 0.25\n"
                                        "at 2 screenshot /tmp/shot one.png\n"
                                        "at 3 memory-warning\n"
                                        "at 4 quit\n"
                                        "at 5 texts /tmp/survey one\n",
        error);
    ASSERT_TRUE(commands) << error;
    ASSERT_EQ(commands->size(), 6u);
    using Kind = ScriptDriver::Command::Kind;
    EXPECT_EQ((*commands)[0].kind, Kind::Tap);
    EXPECT_EQ((*commands)[0].from, (Point{100, 200}));
    EXPECT_EQ((*commands)[0].line, 2);
    EXPECT_EQ((*commands)[1].kind, Kind::Drag);
    EXPECT_EQ((*commands)[1].to, (Point{30, 40}));
    EXPECT_DOUBLE_EQ((*commands)[1].duration, 0.25);
    EXPECT_EQ((*commands)[2].file, "/tmp/shot one.png");
    EXPECT_EQ((*commands)[3].kind, Kind::MemoryWarning);
    EXPECT_EQ((*commands)[4].kind, Kind::Quit);
    EXPECT_DOUBLE_EQ((*commands)[4].at, 4);
    EXPECT_EQ((*commands)[5].kind, Kind::Texts);
    EXPECT_EQ((*commands)[5].file, "/tmp/survey one");
}

// Each case pairs a script with the line its error must name: no leading "at", too few or too many
// coordinates, a negative time or duration, a missing path, an argument after quit, an unknown
// word, and "2e", which is not a number.
TEST(ScriptParseTest, MalformedLinesNameTheirLineNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"at 1 tap 1 2\nat x tap 1 2\n", "line 2"},
        {"tap 1 2\n", "line 1"},
        {"at 1 tap 1\n", "line 1"},
        {"at 1 tap 1 2 3\n", "line 1"},
        {"at -1 quit\n", "line 1"},
        {"\n\nat 1 drag 1 2 3 4\n", "line 3"},
        {"at 1 drag 1 2 3 4 -1\n", "line 1"},
        {"at 1 screenshot\n", "line 1"},
        {"at 1 texts \n", "line 1"},
        {"at 1 quit now\n", "line 1"},
        {"at 1 jump 1 2\n", "line 1"},
        {"at 1 tap 1 2e\n", "line 1"},
    };
    for (const auto& [text, where] : cases) {
        std::string error;
        EXPECT_FALSE(ScriptDriver::parse(text, error)) << text;
        EXPECT_NE(error.find(where), std::string::npos) << text << " -> " << error;
    }
}

// An error quotes at most the first 200 characters of a line, however long the line and wherever its fault.
TEST(ScriptParseTest, ErrorsQuoteTheStartOfALongLine)
{
    // Ten million bytes: the quote must stay short whatever the line's length and wherever the
    // parse fails on it.
    const std::string longWord(10 * 1000 * 1000, 'x');
    const std::string lines[] = {
        "at 1 " + longWord,
        "at 1 tap 1 " + longWord,
        "at 1 tap 1 2 " + longWord,
        "at 1 jump " + std::string(150, 'y') + " " + longWord,
        "at 1 key " + longWord,
        "at " + longWord,
    };
    for (const std::string& line : lines) {
        std::string error;
        EXPECT_FALSE(ScriptDriver::parse(line + "\n", error));
        SCOPED_TRACE(error.substr(0, 1000));
        EXPECT_LT(error.size(), 1000u);
        EXPECT_NE(error.find("line 1: "), std::string::npos);
        // The quote is the line's first 200 characters followed by "...", inside single quotes.
        EXPECT_NE(error.find("'" + line.substr(0, 200) + "...'"), std::string::npos);
        // Exactly 200: even the 201st character must not appear.
        EXPECT_EQ(error.find(line.substr(0, 201)), std::string::npos);
    }
    // Characters, not bytes: a two-byte character is quoted whole.
    std::string accented;
    // 300 two-byte characters make a 600-byte tail.
    for (int i = 0; i < 300; ++i)
        accented += "\xC3\xA9";
    std::string error;
    EXPECT_FALSE(ScriptDriver::parse("at 1 tap 1 2 " + accented + "\n", error));
    // The prefix "at 1 tap 1 2 " is 13 characters, so 200 - 13 = 187 two-byte characters, or 374
    // bytes, are quoted and none is split.
    EXPECT_NE(error.find("'at 1 tap 1 2 " + accented.substr(0, 2 * 187) + "...'"), std::string::npos)
        << error.substr(0, 1000);
}

// A finger comes down on the screen, or the script is refused at its first line that puts one down off it: a point
// lies on the screen from 0 up to, not including, its width and height in points, as a touch finds its view. A drag
// may end off the screen; lines without a point have none to check.
TEST(ScriptParseTest, APointOffTheScreenIsRefusedWithItsLine)
{
    // Sizes are in points, so phone-retina is checked against 320x480 and not its 640x960 pixels.
    const Size phone{320, 480}, tablet{768, 1024};
    const struct {
        const char* script;
        const char* device;
        Size size;
        const char* error;
    } cases[] = {
        {"at 0.5 tap 384 512\n", "phone", phone, "line 1: tap 384 512 lies outside the phone's screen, 320x480 points"},
        {"at 1 tap 0 0\nat 1 tap 319.5 479.75\nat 1 tap 384 512\n", "tablet", tablet, ""},
        {"at 1 tap 0 0\nat 1 tap 319.5 479.75\n", "phone", phone, ""},
        {"at 1 tap 320 10\n", "phone", phone, "line 1: tap 320 10 lies outside the phone's screen, 320x480 points"},
        {"at 1 tap 10 480\n", "phone", phone, "line 1: tap 10 480 lies outside the phone's screen, 320x480 points"},
        {"at 1 tap -0.5 10\n", "phone", phone, "line 1: tap -0.5 10 lies outside the phone's screen, 320x480 points"},
        {"at 1 tap 10 -1\n", "phone", phone, "line 1: tap 10 -1 lies outside the phone's screen, 320x480 points"},
        {"# first the wide drag\n\nat 1 drag 10 10 900 -40 1\nat 2 drag 330 10 10 10 1\n", "phone", phone,
            "line 4: drag from 330 10 lies outside the phone's screen, 320x480 points"},
        {"at 1 scroll 767.5 1023 2\nat 1 scroll 768 0 -1\n", "tablet", tablet,
            "line 2: scroll 768 0 lies outside the tablet's screen, 768x1024 points"},
        {"at 1 tap 400.25 300\n", "phone-retina", phone,
            "line 1: tap 400.25 300 lies outside the phone-retina's screen, 320x480 points"},
        {"at 1 tap 1 1\nat 2 tap 999 1\nat 3 tap 1 999\n", "phone", phone,
            "line 2: tap 999 1 lies outside the phone's screen, 320x480 points"},
        {"at 1 type far away\nat 1 key return\nat 1 screenshot /tmp/a.png\nat 1 memory-warning\nat 2 quit\n", "phone",
            phone, ""},
    };
    // Every script here parses; the screen check is a separate step that needs the device's name
    // and its size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        auto commands = ScriptDriver::parse(c.script, error);
        ASSERT_TRUE(commands) << error;
        EXPECT_EQ(ScriptDriver::pointOffScreen(*commands, c.size, c.device), c.error);
    }
}

// A script is read at once and whole, or not at all: a regular file of at most 1 MiB. A FIFO or a device is
// refused without waiting on it or reading it without end.
TEST(ScriptParseTest, OnlyARegularFileOfAtMostOneMebibyteIsRead)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
        / ("script-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 10 bytes of "at 1 quit\n", 1048565 '#' and a newline make exactly 1048576 bytes, the largest
    // size allowed; the '#' line is a comment.
    std::ofstream(dir / "longest.txt") << "at 1 quit\n" << std::string(1024 * 1024 - 11, '#') << "\n";
    // One byte more than the file above: 1048577 bytes.
    std::ofstream(dir / "too-long.txt") << "at 1 quit\n" << std::string(1024 * 1024 - 10, '#') << "\n";
    // A FIFO with no writer would block an ordinary open, so refusing it shows the type is checked
    // without waiting on it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    std::string error;
    auto longest = ScriptDriver::load(dir / "longest.txt", error);
    ASSERT_TRUE(longest) << error;
    // The long comment line adds no command; only the quit remains.
    EXPECT_EQ(longest->size(), 1u);
    const struct {
        std::string path;
        std::string reason;
    } refused[] = {
        {dir / "too-long.txt", "it is longer than 1048576 bytes"},
        {dir / "fifo", "it is not a regular file"},
        {"/dev/zero", "it is not a regular file"},
        {dir, "it is a folder"},
        {dir / "missing.txt", "No such file or directory"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        error.clear();
        EXPECT_FALSE(ScriptDriver::load(r.path, error));
        // The message is exactly the path, ": " and the reason; for a missing file the reason is
        // the system's error text.
        EXPECT_EQ(error, r.path + ": " + r.reason);
    }
    std::filesystem::remove_all(dir);
}

// Numbers are plain decimal, as the options take them: a time or a drag's duration is seconds from 0 to a day, and
// only a point or a wheel's notches may have a '-'.
TEST(ScriptParseTest, NumbersArePlainDecimal)
{
    // Times and durations accept 0 to 86400 in plain decimal; a leading '.' is allowed but a
    // trailing one is not, and exponents, inf, nan, hex and '+' are refused.
    const std::pair<const char*, bool> cases[] = {
        {"at 0 quit", true},
        {"at .5 quit", true},
        {"at 86400 quit", true},
        {"at 86400.5 quit", false},
        {"at 1e3 quit", false},
        {"at inf quit", false},
        {"at nan quit", false},
        {"at 0x10 quit", false},
        {"at +1 quit", false},
        {"at -0 quit", false},
        {"at 5. quit", false},
        {"at 1 tap -10 -0.5", true},
        {"at 1 scroll 10 10 -3", true},
        {"at 1 tap 1e2 5", false},
        {"at 1 tap +1 5", false},
        {"at 1 tap - 5", false},
        {"at 1 tap --1 5", false},
        {"at 1 scroll 1 1 0x3", false},
        {"at 1 drag 1 2 3 4 86400", true},
        {"at 1 drag 1 2 3 4 86400.01", false},
        {"at 1 drag 1 2 3 4 1e1", false},
    };
    for (const auto& [line, accepted] : cases) {
        std::string error;
        EXPECT_EQ(ScriptDriver::parse(std::string(line) + "\n", error).has_value(), accepted)
            << line << " -> " << error;
        if (!accepted) {
            EXPECT_NE(error.find("line 1"), std::string::npos) << line << " -> " << error;
        }
    }
    std::string error;
    auto commands = ScriptDriver::parse("at .5 tap -10 -0.5\nat 86400 scroll 1 2 -3\n", error);
    ASSERT_TRUE(commands) << error;
    EXPECT_DOUBLE_EQ((*commands)[0].at, 0.5);
    EXPECT_EQ((*commands)[0].from, (Point{-10, -0.5}));
    EXPECT_DOUBLE_EQ((*commands)[1].at, 86400);
    // A scroll's notch count is kept in steps, with its sign.
    EXPECT_DOUBLE_EQ((*commands)[1].steps, -3);
}

// An error quotes its line with controls as '?' and ill-formed UTF-8 as U+FFFD, and a script's unreadable path
// likewise: nothing in a script or its name drives the terminal that shows the error.
TEST(ScriptParseTest, ErrorsQuoteTheirLinePrintable)
{
    // In the first case each escape sequence's lead character shows as one '?', and the rest of
    // the sequence stays as plain text.
    const std::pair<std::string, std::string> cases[] = {
        {"at 1 jump \x1b[2J \xc2\x9b"
         "2J \xe2\x80\xae.",
            "'at 1 jump ?[2J ?2J ?.'"},
        {"at 1 tap 1 \x7f", "'at 1 tap 1 ?'"},
        {"at \xff quit", "'at \xef\xbf\xbd quit'"},
    };
    for (const auto& [line, quote] : cases) {
        std::string error;
        EXPECT_FALSE(ScriptDriver::parse(line + "\n", error));
        EXPECT_NE(error.find(quote), std::string::npos) << error;
    }
    std::string error;
    // load quotes a path it cannot open with the same rule, so the escape in the name shows as
    // '?'.
    EXPECT_FALSE(ScriptDriver::load("/nonexistent/\x1b[31mred", error));
    EXPECT_EQ(error, "/nonexistent/?[31mred: No such file or directory");
}

// The button spans 100..150 on both axes, so the first tap lands on it and the second at 300 300
// lands on none.
TEST_F(ScriptDriverTest, ScriptedTapReachesTheButtonUnderIt)
{
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(100, 100, 50, 50));
    window->addSubview(button);
    std::vector<double> upAt;
    // The time of each TouchUpInside is recorded, so the tap's hold can be measured.
    button->addTarget(this, ControlEvent::TouchUpInside, [&] { upAt.push_back(Clock::monotonic()); });
    int warnings = 0, quits = 0;
    std::string error;
    auto commands = ScriptDriver::parse("at 0.5 tap 120 120\nat 0.7 tap 300 300\nat 1 memory-warning\nat 2 quit\n",
        error);
    ASSERT_TRUE(commands);
    // The first two callbacks count memory warnings and quits, as the checks below show.
    ScriptDriver driver(*window, *commands, {[&] { ++warnings; }, [&] { ++quits; }, {}, {}});
    double start = Clock::monotonic();
    driver.start();
    RunLoop::main().runFor(0.5);
    // At 0.5 s the finger has just gone down, so no up event has fired yet.
    EXPECT_TRUE(upAt.empty());
    EXPECT_TRUE(button->isHighlighted()); // the finger is down
    RunLoop::main().runFor(1.0);
    ASSERT_EQ(upAt.size(), 1u);
    // The up comes exactly kTapHold after the tap's time; the 1e-9 tolerance shows the run loop's
    // clock advances without drift.
    EXPECT_NEAR(upAt[0] - start, 0.5 + ScriptDriver::kTapHold, 1e-9);
    // At 1.5 s the warning at 1 has run but the quit at 2 has not; the tap at 300 300 added no
    // second up event.
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(quits, 0);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(quits, 1);
}

// The drag starts at 0.1 and moves 100 points to the right over 0.5 s.
TEST_F(ScriptDriverTest, ScriptedDragMovesTheFingerOverItsDuration)
{
    std::vector<std::string> log;
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 400, 400), log, "v");
    window->addSubview(view);
    std::string error;
    auto commands = ScriptDriver::parse("at 0.1 drag 10 10 110 10 0.5\n", error);
    ScriptDriver driver(*window, *commands, {});
    driver.start();
    RunLoop::main().runFor(0.35);
    auto touch = view->lastTouches.at(0);
    // At 0.35 s the drag is 0.25 s into its 0.5 s, so x is expected near 10 + 100 * 0.5 = 60,
    // within 2 points.
    EXPECT_NEAR(touch->locationInView(view.get()).x, 10 + 100 * 0.25 / 0.5, 2.0);
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(touch->phase(), TouchPhase::Ended);
    // The drag ends exactly at its end point, whatever the step timing before it.
    EXPECT_EQ(touch->locationInView(view.get()), (Point{110, 10}));
    EXPECT_EQ(log.front(), "v.began");
    EXPECT_EQ(log.back(), "v.ended");
    // More than 20 moves over 0.5 s show the finger moves in steps and does not jump.
    EXPECT_GT(std::count(log.begin(), log.end(), "v.moved"), 20);
}

// The app binary, run offscreen on the virtual clock.
int runApp(const std::string& args, std::string* errors = nullptr)
{
    // Names include the process id, so test processes running side by side use their own files and
    // home.
    std::string errFile = std::filesystem::temp_directory_path() / ("app-err-" + std::to_string(getpid()));
    std::string home = std::filesystem::temp_directory_path() / ("app-home-" + std::to_string(getpid()));
    // The shell redirects the app's stderr into errFile, which the optional errors string receives
    // before the file is removed.
    std::string cmd = std::string(TAVRIN_BINARY) + " --home " + home + " " + args + " 2>" + errFile;
    int code = apptest::runApp(cmd,
        std::filesystem::temp_directory_path() / ("app-sanitizer-" + std::to_string(getpid())));
    if (errors) {
        std::ifstream in(errFile);
        errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(errFile);
    std::filesystem::remove_all(home);
    return code;
}

// Each device's screenshot has the device's pixel size: points times scale, so phone-retina gives
// 640x960.
TEST(AppScreenshotTest, QuitAfterWritesAScreenOfTheDevicesPixelSize)
{
    auto dir = std::filesystem::temp_directory_path() / ("app-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::tuple<const char*, int, int> devices[] = {{"tablet", 768, 1024}, {"phone", 320, 480},
        {"phone-retina", 640, 960}};
    for (const auto& [device, w, h] : devices) {
        std::string png = (dir / (std::string(device) + ".png")).string();
        EXPECT_EQ(runApp(std::string("--offscreen --virtual-time --device ") + device + " --quit-after 1 --screenshot "
                      + png),
            0);
        auto shot = Image::fromFile(png);
        ASSERT_TRUE(shot) << device;
        EXPECT_EQ(shot->pixelWidth(), w);
        EXPECT_EQ(shot->pixelHeight(), h);
    }
    // A script's own screenshot and quit.
    std::string script = (dir / "s.txt").string();
    // With no --quit-after in this run, the script's own quit at 1 s ends it with status 0 after
    // the screenshot at 0.5.
    std::ofstream(script) << "at 0.5 screenshot " << (dir / "mid.png").string() << "\nat 1 quit\n";
    EXPECT_EQ(runApp("--offscreen --virtual-time --script " + script), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "mid.png"));
    std::filesystem::remove_all(dir);
}

// The README's tablet taps, run on the phone: the start is refused, naming the line and the screen.
TEST(AppScreenshotTest, AScriptTapOffTheDevicesScreenStopsTheStartWithStatusTwo)
{
    auto script = std::filesystem::temp_directory_path() / ("off-screen-script-" + std::to_string(getpid()));
    // The tablet's centre, tapped while the phone is chosen as the device.
    std::ofstream(script) << "at 0.5 tap 384 512\n";
    std::string errors;
    EXPECT_EQ(runApp("--offscreen --virtual-time --device phone --quit-after 1 --script " + script.string(), &errors),
        2);
    // stderr holds exactly one line: the program's prefix, the option and path, then the same
    // message pointOffScreen builds.
    EXPECT_EQ(errors,
        "tavrin: --script " + script.string()
            + " line 1: tap 384 512 lies outside the phone's screen, 320x480 points\n");
    std::filesystem::remove(script);
}

TEST(AppScreenshotTest, MalformedScriptStopsTheStartWithStatusTwo)
{
    auto script = std::filesystem::temp_directory_path() / ("bad-script-" + std::to_string(getpid()));
    std::ofstream(script) << "at 1 tap 1 2\nat 2 wiggle\n";
    std::string errors;
    EXPECT_EQ(runApp("--offscreen --virtual-time --quit-after 5 --script " + script.string(), &errors), 2);
    EXPECT_NE(errors.find("line 2"), std::string::npos) << errors;
    std::filesystem::remove(script);
}

} // namespace

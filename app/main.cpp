// Parses the platform options and runs the application, with the app's delegate, until it quits.
#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Audio/AudioFileDecoder.h"
#include "Platform/Audio/LibraryMessages.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/HomeClaim.h"
#include "Platform/Foundation/HomeLock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Printable.h"
#include "Platform/Foundation/ProcessSignals.h"
#include "Platform/Foundation/RunFiles.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/Terminal.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScriptDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// How long a later start may take from its exec to handing over or taking the home, waits for the running app to
// start up or to end included: the process ends within 10 s.
constexpr auto kLaterStartTime = std::chrono::seconds(8);

// A log larger than this at a start becomes the earlier log, so that the two together stay near twice the size.
constexpr uint64_t kLogSizeLimit = 1024 * 1024;

// How long this process has run, loading included (slow when many start at once); nothing when unknown.
std::chrono::steady_clock::duration processAge()
{
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    // The start time, in clock ticks since boot, is the 22nd field; the command's name (the 2nd) may hold spaces.
    size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int skipped = 3; skipped < 22; ++skipped)
        fields >> field;
    unsigned long long startTicks = 0;
    timespec now{};
    if (!(fields >> startTicks) || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return {};
    double age = double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(startTicks) / double(::sysconf(_SC_CLK_TCK));
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(age, 0.0)));
}

// The home and each of its folders exist as folders the app can write to.
bool checkHome(std::string& error)
{
    std::string home = platform::Paths::configuredHome();
    if (home.empty()) {
        error = "no home folder: set HOME or give --home";
        return false;
    }
    for (const std::string& dir :
        {home, home + "/Documents", home + "/Library/Preferences", home + "/Library/Caches", home + "/Library/Logs"}) {
        std::error_code ec;
        if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
            error = "home folder " + home + ": " + dir + " is not a folder";
            return false;
        }
        fs::create_directories(dir, ec);
        if (ec) {
            error = "home folder " + home + ": " + dir + " cannot be created: " + ec.message();
            return false;
        }
        if (::access(dir.c_str(), W_OK | X_OK) != 0) {
            error = "home folder " + home + ": " + dir + " cannot be written to";
            return false;
        }
    }
    return true;
}

// The bundle holds at least one frame for the screen in use.
bool checkResources(std::string& error)
{
    std::string resources = platform::Paths::resources();
    std::error_code ec;
    if (!fs::is_directory(resources, ec)) {
        error = "resources folder " + resources + ": "
            + (fs::exists(resources, ec) ? "it is not a folder" : "it is missing");
        return false;
    }
    fs::path root = fs::path(resources) / SoundAnimation::frameFolderRoot();
    for (fs::directory_iterator folder(root, ec), end; !ec && folder != end; folder.increment(ec)) {
        if (!folder->is_directory(ec))
            continue;
        std::error_code inner;
        for (fs::directory_iterator file(folder->path(), inner); !inner && file != end; file.increment(inner)) {
            std::string extension = file->path().extension().string();
            if (file->is_regular_file(inner) && (extension == ".jpg" || extension == ".png"))
                return true;
        }
    }
    error = "resources folder " + resources + ": it holds no frames in " + SoundAnimation::frameFolderRoot();
    return false;
}

// A sound device option naming a file rather than a device.
bool namesFile(const std::string& device) { return device != "default" && device != "none"; }

bool checkInputs(const platform::Options& options, std::string& error)
{
    if (namesFile(options.audioIn)) {
        std::string reason;
        if (!platform::AudioFileDecoder::open(options.audioIn, reason)) {
            error = "--audio-in " + options.audioIn + ": " + reason;
            return false;
        }
    }
    return true;
}

// A file the app writes (the screenshot at quit time, the sound as it plays) can be saved where asked: as a new
// file, or in place of a regular one, in a folder where a file can be made. Nothing is done to the file itself, so
// that a start refused later leaves an earlier one as it was.
bool checkOutputFile(const std::string& option, const std::string& path, std::string& error)
{
    if (path.empty())
        return true;
    std::string reason;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    struct stat st { };
    bool exists = ::lstat(path.c_str(), &st) == 0;
    std::error_code ec;
    if (exists && S_ISDIR(st.st_mode))
        reason = "it is a folder";
    else if (exists && !S_ISREG(st.st_mode))
        reason = "it is not a regular file";
    else if (!fs::is_directory(folder, ec))
        reason = "its folder " + folder.string() + (fs::exists(folder, ec) ? " is not a folder" : " is missing");
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        reason = "its folder " + folder.string() + " cannot be written to";
    else
        platform::Files::canWriteAtomically(path, reason);
    if (reason.empty())
        return true;
    error = option + " " + path + ": " + reason;
    return false;
}

bool checkOutputs(const platform::Options& options, std::string& error)
{
    return checkOutputFile("--screenshot", options.screenshot, error)
        && (!namesFile(options.audioOut) || checkOutputFile("--audio-out", options.audioOut, error));
}

// What the run reads and keeps, which no output of it may replace.
platform::RunFiles runFiles(const platform::Options& options, const std::string& home)
{
    platform::RunFiles files;
    if (namesFile(options.audioIn))
        files.addInput("--audio-in", options.audioIn);
    files.addInput("--script", options.script);
    if (namesFile(options.audioOut))
        files.addOutput("--audio-out", options.audioOut);
    files.addOutput("--screenshot", options.screenshot);
    for (const std::string& kept :
        {TavStatus::statusFilePath(), platform::Settings::filePath(), platform::UserDefaults::filePath(),
            platform::logFile(), platform::earlierLogFile(), platform::HomeLock::fileIn(home)})
        files.addKept(kept);
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    // A terminal or reader that went away makes writes fail, not the app end.
    platform::ignoreBrokenPipes();
    const auto started = std::chrono::steady_clock::now() - processAge();
    // From here on only the lines meant for the person at the terminal reach it.
    platform::Terminal::takeStandardError();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = platform::Options::parse(args, error);
    if (!options) {
        platform::Terminal::say(error + " (tavrin --help lists the options)");
        return platform::Application::kStartRefused;
    }
    if (options->help) {
        std::fputs(platform::Options::usage().c_str(), stdout);
        return platform::Application::kEnded;
    }
    // What would otherwise fail unseen once the app has closed standard error is checked now.
    platform::Options::setCurrent(*options);
    platform::Screen::configure(options->device);
    // Only the app picks the default home: the libraries have none unless one is set.
    platform::Paths::setHome(options->home.empty() ? platform::Paths::defaultHome() : options->home);
    if (!options->resources.empty())
        platform::Paths::setResources(options->resources);
    // The media libraries' own chatter stays off the terminal; their errors go to the log.
    platform::routeLibraryMessages();
    if (!checkHome(error) || !checkResources(error) || !checkInputs(*options, error)
        || !checkOutputs(*options, error)) {
        platform::Terminal::say(error);
        return platform::Application::kStartRefused;
    }
    const std::string home = platform::Paths::home();
    platform::RunFiles files = runFiles(*options, home);
    if (std::string conflict = files.firstConflictingOutput(); !conflict.empty()) {
        platform::Terminal::say(conflict);
        return platform::Application::kStartRefused;
    }
    // Read before the home is claimed: a script that cannot be read must not keep the home from others.
    std::vector<platform::ScriptDriver::Command> script;
    if (!options->script.empty()) {
        auto commands = platform::ScriptDriver::load(options->script, error);
        if (!commands) {
            platform::Terminal::say("--script " + error);
            return platform::Application::kStartRefused;
        }
        script = std::move(*commands);
    }
    // One app per home: a later start hands its launch address to the app running there and ends; when that app
    // is ending instead, this start waits for it and runs itself.
    platform::HomeLock lock(home);
    std::string reason;
    switch (platform::claimHome(lock, options->openUrl, started + kLaterStartTime, reason)) {
    case platform::HomeClaim::HandedOver:
        std::printf("tavrin: %s\n",
            platform::printable("already running with the home " + home + "; handed over to it").c_str());
        return platform::Application::kEnded;
    case platform::HomeClaim::NoAnswer:
        platform::Terminal::say("the app running with the home " + home + " does not answer: " + reason);
        return platform::Application::kStartRefused;
    case platform::HomeClaim::Unusable:
        platform::Terminal::say(lock.error());
        return platform::Application::kStartRefused;
    case platform::HomeClaim::Taken:
        break;
    }
    // Only now is nobody else writing the log or the usage events.
    platform::setLogAsideWhenLarger(kLogSizeLimit);
    platform::AnalyticsClient::setEventLogAsideWhenLarger(kLogSizeLimit);
    // A log that cannot be used is said now, before anything is logged there.
    platform::openLog();
    // What saves killed mid-way left behind; a save still running in another instance keeps its file.
    platform::Files::removeAbandonedTemporaries(platform::Paths::home());
    platform::Application application;
    application.hearLaterStarts(*lock.identity());
    application.setDelegate(std::make_unique<MimbletAppDelegate>());
    application.useScript(std::move(script));
    application.setRunFiles(std::move(files));
    return application.run(*options);
}

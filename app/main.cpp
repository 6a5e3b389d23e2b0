// The process from its first line to its return: the options, the checks that may refuse the start, one app per
// home, then the application with the app's delegate until it quits.
#include "StartChecks.h"

#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Platform/Audio/LibraryMessages.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/HomeClaim.h"
#include "Platform/Foundation/HomeLock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/ProcessSignals.h"
#include "Platform/Foundation/ResourcesFolder.h"
#include "Platform/Foundation/RunFiles.h"
#include "Platform/Foundation/StandardDescriptors.h"
#include "Platform/Foundation/Terminal.h"
#include "Platform/Services/AnalyticsClient.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/TerminationSignals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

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

// The resources this run reads: named by the option or the environment, else the build's for the program the build
// made, else beside this (installed) program; none when this program's own file cannot be read.
platform::ResourcesFolder resourcesFolder(const platform::Options& options)
{
    const char* environment = std::getenv("TAVRIN_RESOURCES");
    std::error_code ec;
    return platform::ResourcesFolder::choose({options.resources, environment ? environment : "",
        std::filesystem::read_symlink("/proc/self/exe", ec).string(), TAVRIN_BUILT_PROGRAM, TAVRIN_BUILT_RESOURCES,
        TAVRIN_INSTALLED_RESOURCES});
}

// The options of this start that name files: a running app cannot take them over from it.
std::string namedFiles(const platform::Options& options)
{
    std::string names;
    for (const platform::Options::NamedFile& file : options.files())
        names += (names.empty() ? "" : ", ") + std::string(file.option);
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened: no file may take a standard stream's place.
    platform::openClosedStandardDescriptors();
    // A terminal or reader that went away, or a file-size limit, makes writes fail, not the app end.
    platform::ignoreWriteSignals();
    // Started with SIGCHLD ignored, the app would never learn how the programs it starts ended.
    platform::setChildSignalToDefault();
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
        if (platform::Terminal::print(platform::Options::usage()))
            return platform::Application::kEnded;
        platform::Terminal::say(std::string("the help could not be written: ") + std::strerror(errno));
        return platform::Application::kOutputNotWritten;
    }
    // Only the app picks the default home: the libraries have none unless one is set.
    if (options->home.empty())
        options->home = platform::Paths::defaultHome();
    const std::string home = options->home;
    const platform::ResourcesFolder resources = resourcesFolder(*options);
    options->resources = resources.path;
    platform::Application::configure(*options);
    // The media libraries' own chatter stays off the terminal; their errors go to the log.
    platform::routeLibraryMessages();

    // Everything that can refuse the start is checked before the home is made or claimed: a start refused leaves
    // a home it found missing as it was, and never holds one that another start could use.
    platform::RunFiles files = startchecks::runFiles(*options, home);
    std::vector<platform::ScriptDriver::Command> script;
    if (!startchecks::openFiles(error) || !startchecks::home(home, error)
        || !startchecks::resources(resources, platform::Screen::main().kind(), error)
        || !startchecks::audioInput(*options, error) || !startchecks::outputs(*options, files, error)
        || !startchecks::script(*options, script, error) || !startchecks::display(*options, error)) {
        platform::Terminal::say(error);
        return platform::Application::kStartRefused;
    }

    if (!startchecks::makeHome(home, error)) {
        platform::Terminal::say(error);
        return platform::Application::kStartRefused;
    }
    platform::Paths::setHome(home);
    // One app per home: a later start hands its launch address to the app running there and ends; when that app
    // is ending instead, this start waits for it and runs itself. A start with files of its own cannot be handed
    // over: it only asks whether the app there runs.
    platform::HomeLock lock(home);
    const std::string filesNamed = namedFiles(*options);
    std::string reason;
    switch (platform::claimHome(lock, filesNamed.empty() ? std::optional(options->openUrl) : std::nullopt,
        started + kLaterStartTime, reason)) {
    case platform::HomeClaim::HandedOver:
        platform::Terminal::answer("already running with the home " + home + "; handed over to it");
        return platform::Application::kEnded;
    case platform::HomeClaim::InUse:
        platform::Terminal::say("the home " + home + " is in use by the app running with it, which cannot take over "
            + filesNamed + ": such a run needs a home of its own (--home)");
        return platform::Application::kStartRefused;
    case platform::HomeClaim::NoAnswer:
        platform::Terminal::say("the app running with the home " + home + " does not answer: " + reason);
        return platform::Application::kStartRefused;
    case platform::HomeClaim::Unreachable:
        platform::Terminal::say("the app running with the home " + home + " cannot take this start: " + reason);
        return platform::Application::kStartRefused;
    case platform::HomeClaim::Unusable:
        platform::Terminal::say(lock.error());
        return platform::Application::kStartRefused;
    case platform::HomeClaim::Taken:
        break;
    }
    // From the claim on, a termination signal is a quit: the will-terminate path runs and the outputs are finished,
    // whenever it comes. Once the quit is done (this goes as main returns), one changes nothing until the exit.
    platform::TerminationSignals signals;
    // Only now is nobody else writing the log or the usage events.
    platform::setLogAsideWhenLarger(kLogSizeLimit);
    platform::AnalyticsClient::setEventLogAsideWhenLarger(kLogSizeLimit);
    // A log that cannot be used is said now, before anything is logged there.
    platform::openLog();
    platform::log("Resources: %s (%s)", resources.path.c_str(), resources.said().c_str());
    // What saves killed mid-way left behind in the folders the app saves in; a save still running in another
    // instance keeps its file, and a file named alike elsewhere in the home is the user's.
    for (const std::string& folder : platform::Paths::keptFoldersOf(home))
        platform::Files::removeAbandonedTemporaries(folder);
    platform::Application application;
    application.quitOn(signals);
    application.hearLaterStarts(*lock.identity());
    application.setDelegate(std::make_unique<MimbletAppDelegate>());
    application.useScript(std::move(script));
    application.setRunFiles(std::move(files));
    return application.run(*options);
}

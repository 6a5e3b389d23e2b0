#include "StartChecks.h"

#include "Classes/Engine/SoundAnimation.h"
#include "Classes/Scenes/SceneLayout.h"
#include "Platform/Audio/AudioFileDecoder.h"
#include "Platform/Foundation/DeviceKind.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/OpenFileLimit.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Services/StoreProduct.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace startchecks {

namespace {

namespace fs = std::filesystem;

// Why `folder` cannot be used or made; empty when it can.
std::string folderProblem(const fs::path& folder)
{
    std::error_code ec;
    if (fs::exists(folder, ec))
        return !fs::is_directory(folder, ec)             ? folder.string() + " is not a folder"
            : ::access(folder.c_str(), W_OK | X_OK) != 0 ? folder.string() + " cannot be written to"
                                                         : "";
    // The nearest folder there is, which would hold what is made.
    fs::path there = fs::absolute(folder, ec).parent_path();
    while (!ec && !fs::exists(there, ec) && there.has_relative_path())
        there = there.parent_path();
    if (ec || !fs::is_directory(there, ec))
        return folder.string() + " cannot be created: " + there.string() + " is not a folder";
    if (::access(there.c_str(), W_OK | X_OK) != 0)
        return folder.string() + " cannot be created: " + there.string() + " cannot be written to";
    return "";
}

// At least this many files a run may have open at once. The most a run was seen to hold is 38 (offscreen, a sign-on
// through the browser while the store and the news talk to their servers: the standard streams, the log, the home's
// lock and channel, the sound files, the connections, the threads' wake-ups); a window, a sound server and the
// desktop's bus add a few, and other library versions may hold more.
constexpr uint64_t kOpenFilesARunNeeds = 64;
// A low limit is raised no further than this: select() takes no descriptor from 1024 on.
constexpr uint64_t kMostOpenFilesRaisedTo = 1024;

// The install component that brings everything in the resources folder but the frames.
constexpr const char* kResourcesComponent = "resources";

// Whether a frames folder holds a frame in one of its animations' folders. One is enough: the start stays quick. A
// folder that cannot be read sets `failure`.
bool holdsFrames(const fs::path& root, std::error_code& failure)
{
    std::error_code ec;
    for (fs::directory_iterator animation(root, ec), end; !ec && animation != end; animation.increment(ec)) {
        std::error_code inner;
        if (!animation->is_directory(inner))
            continue;
        for (fs::directory_iterator file(animation->path(), inner); !inner && file != end; file.increment(inner)) {
            const std::string extension = file->path().extension().string();
            std::error_code kind;
            if ((extension == ".jpg" || extension == ".png") && file->is_regular_file(kind))
                return true;
        }
        if (inner) {
            failure = inner;
            return false;
        }
    }
    if (ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        failure = ec;
    return false;
}

// A file or folder of the bundle that a run reads beside the frames, and how the app reads it.
struct Piece {
    std::string name; // its path in the bundle
    const char* unusable; // what is said of it when the app cannot use it
    std::function<bool(const std::string& path)> usable;
};

// Why `folder` cannot serve a run on the device `kind`; empty when it can.
std::string resourcesProblem(const platform::ResourcesFolder& folder, const platform::DeviceKind& kind)
{
    const fs::path root = folder.path;
    std::error_code ec;
    const fs::file_status status = fs::status(root, ec);
    if (!fs::exists(status))
        return ec && ec != std::errc::no_such_file_or_directory ? "it cannot be read: " + ec.message()
            : folder.source == platform::ResourcesFolder::Source::BesideProgram
            ? std::string("it is missing: install the ") + kResourcesComponent + " component"
            : "it is missing";
    if (!fs::is_directory(status))
        return "it is not a folder";

    const std::string device(kind.name);
    const std::string frames = std::string(kind.frames) + "/";
    std::error_code failure;
    if (!holdsFrames(root / frames, failure)) {
        if (failure)
            return "its frames for the " + device + " (" + frames + ") cannot be read: " + failure.message();
        std::string problem = "no frames for the " + device + ": install the " + platform::framesComponent(kind)
            + " component";
        for (const platform::DeviceKind& other : platform::kDeviceKinds) {
            std::error_code ignored;
            if (&other != &kind && holdsFrames(root / other.frames, ignored))
                return problem + ", or start with --device " + std::string(other.name);
        }
        return problem;
    }

    const Piece pieces[] = {
        {"Layout/" + SceneLayout::mainName() + ".json", "is not a layout",
            [](const std::string& path) { return !SceneLayout::fromFile(path).isEmpty(); }},
        {std::string(SoundAnimation::kSoundsFolder) + "/", "holds no sounds",
            [](const std::string& path) {
                std::error_code e;
                for (fs::directory_iterator file(path, e), end; !e && file != end; file.increment(e))
                    if (file->path().extension() == ".wav")
                        return true;
                return false;
            }},
        {"Store/products.json", "is not the store's product table",
            [](const std::string& path) {
                std::string reason;
                std::optional<std::vector<platform::Product>> products = platform::ProductCatalog::load(path, reason);
                return products && !products->empty();
            }},
        {"about.html", "cannot be read",
            [](const std::string& path) { return platform::Files::read(path).has_value(); }},
        {"Info.plist", "is not the app's information",
            [](const std::string& path) {
                std::optional<platform::Value> info = platform::PropertyList::read(path);
                return info && info->isDictionary();
            }},
    };
    for (const Piece& piece : pieces) {
        const fs::path path = root / piece.name;
        if (!fs::exists(path, ec))
            return ec && ec != std::errc::no_such_file_or_directory
                ? "its " + piece.name + " cannot be read: " + ec.message()
                : "it has no " + piece.name + ": install the " + kResourcesComponent + " component";
        if (!piece.usable(path.string()))
            return "its " + piece.name + " " + piece.unusable + ": install the " + kResourcesComponent
                + " component again";
    }
    return "";
}
// Why no file can be saved at `path`; empty when one can, as a new file or in place of a regular one.
std::string outputProblem(const std::string& path)
{
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    struct stat st { };
    bool exists = ::lstat(path.c_str(), &st) == 0;
    std::error_code ec;
    if (exists && S_ISDIR(st.st_mode))
        return "it is a folder";
    if (exists && !S_ISREG(st.st_mode))
        return "it is not a regular file";
    if (!fs::is_directory(folder, ec))
        return "its folder " + folder.string() + (fs::exists(folder, ec) ? " is not a folder" : " is missing");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "its folder " + folder.string() + " cannot be written to";
    std::string reason;
    platform::Files::canWriteAtomically(path, reason);
    return reason;
}

// The option whose value is `field`, by the name the options declare for it.
std::string optionOf(platform::Options::Field field)
{
    for (const platform::Options::Declaration& declaration : platform::Options::declarations())
        if (declaration.field == field)
            return std::string(declaration.name);
    return {};
}

} // namespace

bool home(const std::string& home, std::string& error)
{
    if (home.empty()) {
        error = "no home folder: set HOME or give --home";
        return false;
    }
    for (const std::string& folder : platform::Paths::foldersOf(home)) {
        if (std::string problem = folderProblem(folder); !problem.empty()) {
            error = "home folder " + home + ": " + problem;
            return false;
        }
    }
    return true;
}

bool makeHome(const std::string& home, std::string& error)
{
    for (const std::string& folder : platform::Paths::foldersOf(home)) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            error = "home folder " + home + ": " + folder + " cannot be created: " + ec.message();
            return false;
        }
    }
    return true;
}

bool openFiles(std::string& error)
{
    const uint64_t allowed = platform::raiseOpenFileLimit(kMostOpenFilesRaisedTo);
    if (allowed >= kOpenFilesARunNeeds)
        return true;
    error = "too few open files allowed (ulimit -n " + std::to_string(allowed) + "): a run needs "
        + std::to_string(kOpenFilesARunNeeds);
    return false;
}

bool resources(const platform::ResourcesFolder& folder, const platform::DeviceKind& device, std::string& error)
{
    if (folder.path.empty()) {
        error = "no resources folder: this program cannot tell where it lies (/proc/self/exe cannot be read); name "
                "the folder with --resources or TAVRIN_RESOURCES";
        return false;
    }
    const std::string problem = resourcesProblem(folder, device);
    if (problem.empty())
        return true;
    error = "resources folder " + folder.path + " (" + folder.said() + "): " + problem;
    return false;
}

bool audioInput(const platform::Options& options, std::string& error)
{
    const std::string microphone = optionOf(&platform::Options::audioIn);
    for (const platform::Options::NamedFile& file : options.files()) {
        if (file.option != microphone)
            continue;
        std::string reason;
        if (!platform::AudioFileDecoder::open(file.path, reason)) {
            error = std::string(file.option) + " " + file.path + ": " + reason;
            return false;
        }
    }
    return true;
}

bool outputs(const platform::Options& options, const platform::RunFiles& files, std::string& error)
{
    for (const platform::Options::NamedFile& file : options.files()) {
        if (!file.output)
            continue;
        // What a place is comes before whether it is there: a kept folder not made yet is refused as one.
        std::string reason = files.conflict(file.path, std::string(file.option));
        if (reason.empty())
            reason = outputProblem(file.path);
        if (!reason.empty()) {
            error = std::string(file.option) + " " + file.path + ": " + reason;
            return false;
        }
    }
    return true;
}

bool script(const platform::Options& options, std::vector<platform::ScriptDriver::Command>& commands,
    std::string& error)
{
    if (options.script.empty())
        return true;
    auto loaded = platform::ScriptDriver::load(options.script, error);
    if (!loaded) {
        error = optionOf(&platform::Options::script) + " " + error;
        return false;
    }
    // A script's points are the screen's: a finger that comes down off it would touch nothing.
    const std::string offScreen = platform::ScriptDriver::pointOffScreen(*loaded, platform::Screen::main().size(),
        options.device);
    if (!offScreen.empty()) {
        error = optionOf(&platform::Options::script) + " " + options.script + " " + offScreen;
        return false;
    }
    commands = std::move(*loaded);
    return true;
}

bool display(const platform::Options& options, std::string& error)
{
    // A run with a window is seen or does not start: a run nobody can see would only be killed later.
    if (options.offscreen || platform::Application::hasDisplay())
        return true;
    error = platform::Application::kNoDisplay;
    return false;
}

platform::RunFiles runFiles(const platform::Options& options, const std::string& home)
{
    platform::RunFiles files;
    for (const platform::Options::NamedFile& file : options.files()) {
        if (file.output)
            files.addOutput(std::string(file.option), file.path);
        else
            files.addInput(std::string(file.option), file.path);
    }
    files.addKept(platform::Settings::fileIn(home));
    for (const std::string& folder : platform::Paths::keptFoldersOf(home))
        files.addKeptFolder(folder);
    return files;
}

} // namespace startchecks

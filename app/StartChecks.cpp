#include "StartChecks.h"

#include "Classes/Engine/SoundAnimation.h"
#include "Platform/Audio/AudioFileDecoder.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/UI/Application.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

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

bool resources(std::string& error)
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

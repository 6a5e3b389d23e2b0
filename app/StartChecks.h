#pragma once

#include "Platform/Foundation/DeviceKind.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/ResourcesFolder.h"
#include "Platform/Foundation/RunFiles.h"
#include "Platform/UI/ScriptDriver.h"

#include <string>
#include <vector>

// Every reason a start is refused before it makes or takes the home. Each check changes nothing (a home it finds
// missing stays missing, an output file stays as it was) and answers false with a one-line reason in `error`, which
// names the option or folder at fault. makeHome and runFiles check nothing: they make what the run uses.
namespace startchecks {

// The home and each of its folders are folders the app can write to, or can be made.
bool home(const std::string& home, std::string& error);
// Once every check has passed: makes the home's folders that are missing. False, with the reason in `error`, when
// one cannot be made (the start is refused then too).
bool makeHome(const std::string& home, std::string& error);
// Enough files may be open at once for a run (`ulimit -n`). A low soft limit is first raised toward the hard limit,
// to no more than 1024 (OpenFileLimit.h); the refusal says the limit left.
bool openFiles(std::string& error);
// The resources folder holds what a run on `device` reads: the device's frames, its layout, the sounds, the store's
// product table, the about page and the app's information. Each is checked as the app reads it, but for the frames,
// of which one is enough. The refusal names the first piece missing or unusable and the install component that
// brings it.
bool resources(const platform::ResourcesFolder& folder, const platform::DeviceKind& device, std::string& error);
// A sound file given as the microphone can be played.
bool audioInput(const platform::Options& options, std::string& error);
// Each output file may be written: it is none of `files`, by any route, and it can be saved where asked, as a new
// file or in place of a regular one, in a folder where a file can be made.
bool outputs(const platform::Options& options, const platform::RunFiles& files, std::string& error);
// The script, when one is given, can be read whole and holds only lines that can be run, whose points (a tap, a
// drag's start, a scroll) lie on the screen in use: `commands` gets them.
bool script(const platform::Options& options, std::vector<platform::ScriptDriver::Command>& commands,
    std::string& error);
// A run with a window has a display to show it on.
bool display(const platform::Options& options, std::string& error);
// What the run reads and keeps, which no output of it may replace: the files the options name, and the places where
// the app keeps its own files in `home`. Nothing is looked at here: the files are when an output is checked.
platform::RunFiles runFiles(const platform::Options& options, const std::string& home);

} // namespace startchecks

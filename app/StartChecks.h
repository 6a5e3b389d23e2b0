#pragma once

#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/ResourcesFolder.h"
#include "Platform/Foundation/RunFiles.h"

#include <string>

// What a start checks before it makes or takes the home: each check changes nothing (a home it finds missing stays
// missing, an output file stays as it was) and answers false with a one-line reason in `error`.
namespace startchecks {

// The home and each of its folders are folders the app can write to, or can be made.
bool home(const std::string& home, std::string& error);
// Makes the home's folders that are missing.
bool makeHome(const std::string& home, std::string& error);
// Enough files may be open at once for a run (`ulimit -n`). A low soft limit is first raised toward the hard limit,
// to no more than 1024 (OpenFileLimit.h); the refusal says the limit left.
bool openFiles(std::string& error);
// The resources folder holds what a run on `device` reads: the device's frames, its layout, the sounds, the store's
// product table, the about page and the app's information. Each is checked as the app reads it, but for the frames,
// of which one is enough. The refusal names the first piece missing or unusable and the install component that
// brings it.
bool resources(const platform::ResourcesFolder& folder, const std::string& device, std::string& error);
// A sound file given as the microphone can be played.
bool audioInput(const platform::Options& options, std::string& error);
// Each output file can be saved where asked: as a new file, or in place of a regular one, in a folder where a file
// can be made.
bool outputs(const platform::Options& options, std::string& error);
// What the run reads and keeps, which no output of it may replace: the files the options name, and the places
// where the app keeps its own files in `home`.
platform::RunFiles runFiles(const platform::Options& options, const std::string& home);

} // namespace startchecks

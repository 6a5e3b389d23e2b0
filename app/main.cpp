// Parses the platform options and runs the application, with the app's delegate, until it quits.
#include "Classes/Scenes/MimbletAppDelegate.h"
#include "Platform/Foundation/Options.h"
#include "Platform/UI/Application.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = platform::Options::parse(args, error);
    if (!options) {
        std::fprintf(stderr, "tavrin: %s\n%s", error.c_str(), platform::Options::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(platform::Options::usage().c_str(), stdout);
        return 0;
    }
    platform::Application application;
    application.setDelegate(std::make_unique<MimbletAppDelegate>());
    return application.run(*options);
}

// Parses the platform options and runs the application until it quits.
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Application.h"

#include <cstdio>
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
    if (!application.start(*options, error)) {
        std::fprintf(stderr, "tavrin: %s\n", error.c_str());
        return 2;
    }
    // Audio devices: opened now so an output file covers the whole run, completed on quit.
    platform::AudioEngine::start();
    application.runLoop();
    application.finish();
    platform::AudioEngine::finish();
    platform::RunLoop::main().shutdown();
    return 0;
}

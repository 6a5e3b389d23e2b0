// Parses the platform options, starts the platform and runs the main run loop until quit.
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"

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
    platform::Options::setCurrent(*options);
    if (!options->home.empty())
        platform::Paths::setHome(options->home);
    if (!options->resources.empty())
        platform::Paths::setResources(options->resources);
    if (options->virtualTime)
        platform::Clock::useManual(platform::Clock::now());

    platform::RunLoop::bindMainToCurrentThread();
    auto& loop = platform::RunLoop::main();

    // Audio devices: opened now so an output file covers the whole run, completed on quit.
    platform::AudioEngine::start();

    if (options->quitAfter)
        loop.performAfter(&loop, "quit", *options->quitAfter, [&loop] { loop.stop(); });
    loop.run();

    platform::AudioEngine::finish();

    loop.shutdown();
    return 0;
}

// Parses the platform options, starts the platform and runs the main run loop until quit.
#include "Platform/Audio/AudioEngine.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/EventPump.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScriptDriver.h"
#include "Platform/UI/Window.h"

#include <cstdio>
#include <cstdlib>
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
    std::vector<platform::ScriptDriver::Command> script;
    if (!options->script.empty()) {
        auto commands = platform::ScriptDriver::load(options->script, error);
        if (!commands) {
            std::fprintf(stderr, "tavrin: script %s\n", error.c_str());
            return 2;
        }
        script = std::move(*commands);
    }
    platform::Options::setCurrent(*options);
    if (!options->home.empty())
        platform::Paths::setHome(options->home);
    if (!options->resources.empty())
        platform::Paths::setResources(options->resources);
    if (options->virtualTime)
        platform::Clock::useManual(platform::Clock::now());
    if (options->offscreen)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::Screen::configure(options->device);

    platform::RunLoop::bindMainToCurrentThread();
    auto& loop = platform::RunLoop::main();
    auto quit = [&loop] { loop.stop(); };

    auto window = std::make_shared<platform::Window>(options->offscreen);
    window->makeKeyAndVisible();
    platform::EventPump pump(*window, {quit, nullptr});
    platform::ScriptDriver driver(*window, std::move(script), {nullptr, quit});
    driver.start();

    // Audio devices: opened now so an output file covers the whole run, completed on quit.
    platform::AudioEngine::start();

    if (options->quitAfter)
        loop.performAfter(&loop, "quit", *options->quitAfter, quit);
    loop.run();
    if (!options->screenshot.empty() && !window->saveScreenshot(options->screenshot))
        platform::log("tavrin: cannot write the screenshot %s", options->screenshot.c_str());

    platform::AudioEngine::finish();

    loop.shutdown();
    return 0;
}

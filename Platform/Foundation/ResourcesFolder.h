#pragma once

#include <string>

namespace platform {

// The app's resources folder and what named it. The first place given names it: the --resources option, the
// TAVRIN_RESOURCES environment variable, then the program's own file: the program the build made reads the build's
// folder, any other (an installed copy) the folder beside it. A program that cannot know its own file has no folder
// unless the option or the variable names one: it cannot tell whether it is the build's.
struct ResourcesFolder {
    // What the choice is made from.
    struct Places {
        std::string option; // --resources; empty when not given
        std::string environment; // TAVRIN_RESOURCES; empty when unset
        std::string program; // this program's file, links resolved; empty when unknown
        std::string builtProgram; // the program the build made
        std::string builtResources; // the build's folder
        std::string installedResources; // relative to an installed program's folder
    };
    enum class Source { None, Option, Environment, BesideProgram, Build };

    std::string path; // empty when none could be chosen
    Source source = Source::None;

    // What named the folder, as the log and a refusal say it after its path: "from --resources",
    // "from TAVRIN_RESOURCES", "beside the installed program", "the build's".
    std::string said() const;

    static ResourcesFolder choose(const Places& places);
};

} // namespace platform

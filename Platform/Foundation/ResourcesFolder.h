#pragma once

#include <string>

namespace platform {

// The app's resources folder and what named it. The first of these that is there wins: the --resources option,
// the TAVRIN_RESOURCES environment variable, the folder beside an installed program, the build's own folder. Only
// the program the build made reads the build's folder, and only an installed one looks beside itself, so that
// neither reads the other's by accident.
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

    std::string path;
    std::string source; // what named it, for the log

    static ResourcesFolder choose(const Places& places);
};

} // namespace platform

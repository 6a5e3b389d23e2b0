#include "Platform/Foundation/ResourcesFolder.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::string ResourcesFolder::said() const
{
    switch (source) {
    case Source::Option:
        return "from --resources";
    case Source::Environment:
        return "from TAVRIN_RESOURCES";
    case Source::BesideProgram:
        return "beside the installed program";
    case Source::Build:
        return "the build's";
    case Source::None:
        break;
    }
    return "none";
}

ResourcesFolder ResourcesFolder::choose(const Places& places)
{
    if (!places.option.empty())
        return {places.option, Source::Option};
    if (!places.environment.empty())
        return {places.environment, Source::Environment};
    if (places.program.empty())
        return {};
    // The same file, however its path is spelt (a linked folder on the way): the build's program.
    std::error_code ec;
    if (fs::equivalent(places.program, places.builtProgram, ec))
        return {places.builtResources, Source::Build};
    fs::path beside = fs::path(places.program).parent_path() / places.installedResources;
    return {beside.lexically_normal().string(), Source::BesideProgram};
}

} // namespace platform

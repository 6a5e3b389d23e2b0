#include "Platform/Foundation/ResourcesFolder.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

ResourcesFolder ResourcesFolder::choose(const Places& places)
{
    if (!places.option.empty())
        return {places.option, "--resources"};
    if (!places.environment.empty())
        return {places.environment, "TAVRIN_RESOURCES"};
    // The same file, however its path is spelt (a linked folder on the way): the build's program. A program whose
    // file is unknown is taken for it, as it was before programs were installed.
    std::error_code ec;
    if (places.program.empty() || fs::equivalent(places.program, places.builtProgram, ec))
        return {places.builtResources, "the build's"};
    fs::path beside = fs::path(places.program).parent_path() / places.installedResources;
    return {beside.lexically_normal().string(), "beside the installed program"};
}

} // namespace platform

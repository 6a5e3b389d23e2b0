// Any bytes as a scene layout file (the bundle's Layout/layout-*.json): read or refused whole, and every
// zone and button it keeps is a real rectangle. Run on seeds/scene_layout.

#include "Classes/Scenes/SceneLayout.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string& scratchFile()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("layout-fuzz-" + std::to_string(::getpid()) + ".json")).string();
    return path;
}

bool rectangle(const platform::Rect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width)
        && std::isfinite(r.size.height) && r.size.width >= 0 && r.size.height >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    SceneLayout layout = SceneLayout::fromFile(scratchFile());
    for (const char* name : {"head", "stomach", "leftArm", "rightArm", "leftLeg", "rightLeg", "newsPaper", "picture",
             "pictureRect", "readingMode", "telephoneImage", ""})
        if (auto zone = layout.zone(name); zone && !rectangle(*zone))
            std::abort();
    for (const char* name : {"telephone", "drink", "eat", "burp", "lab", ""})
        if (auto button = layout.button(name); button && !rectangle(button->frame))
            std::abort();
    return 0;
}

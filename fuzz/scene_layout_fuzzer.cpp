// Any bytes as a scene layout file (the bundle's Layout/layout-*.json): read or refused whole, and every
// zone and button it keeps is a real rectangle. Run on seeds/scene_layout.

#include "Classes/Scenes/SceneLayout.h"

#include "ScratchFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool rectangle(const platform::Rect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width)
        && std::isfinite(r.size.height) && r.size.width >= 0 && r.size.height >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile scratch("layout-fuzz");
    const std::string& path = scratch.write(data, size);
    SceneLayout layout = SceneLayout::fromFile(path);
    for (const char* name : {"head", "stomach", "leftArm", "rightArm", "leftLeg", "rightLeg", "newsPaper", "picture",
             "pictureRect", "readingMode", "telephoneImage", ""})
        if (auto zone = layout.zone(name); zone && !rectangle(*zone))
            std::abort();
    for (const char* name : {"telephone", "drink", "eat", "burp", "lab", ""})
        if (auto button = layout.button(name); button && !rectangle(button->frame))
            std::abort();
    return 0;
}

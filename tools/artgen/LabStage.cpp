/*
 * Holds the lab's lookup tables: the four tube colour names, the six mixes covering each pair of
 * tubes 0 to 3 once with their experiment, names and flask colour, and the tablet's stage
 * transform.
 */
#include "LabStage.h"

#include <stdexcept>

namespace lab {

const std::array<const char*, 4> colorNames = {"yellow", "green", "cyan", "magenta"};

const std::array<Mix, 6> mixes = {{
    {0, 1, Gasoline, "lab_gasoline", "lab_yellow_epruvete_green_flask_lime_0023", 0xb4e03a},
    {0, 2, Smoke, "lab_smoke", "lab_yellow_epruvete_cyan_flask_green_0023", 0x3fae62},
    {0, 3, Implode, "lab_implode", "lab_magenta_epruvete_yellow_flask_orange_0023", 0xff8a2a},
    {1, 2, Sparks, "lab_sparks", "lab_green_epruvete_cyan_flask_surf_0023", 0x2fd6b8},
    {1, 3, Explosion, "lab_flask_explosion", "lab_magenta_epruvete_green_flask_gray_0023", 0x8e8e98},
    {2, 3, Dragon, "lab_dragon", "lab_magenta_epruvete_cyan_flask_blue_0023", 0x4a5ce0},
}};

const Mix& mixOf(int first, int second)
{
    // Order of the two tubes does not matter; the same tube twice, or any pair not in the table,
    // throws.
    for (const Mix& m : mixes)
        if ((m.a == first && m.b == second) || (m.a == second && m.b == first))
            return m;
    throw std::invalid_argument("no mix of a tube with itself");
}

Device labDevice(const Device& room)
{
    Device d = room;
    // Only tablets change: the stage is drawn at scale 2 offset by 64 in x and y; other devices
    // keep the room's transform.
    if (d.kind == "tablet") {
        d.stageScale = 2;
        d.stageX = 64;
        d.stageY = 64;
    }
    return d;
}

} // namespace lab

#pragma once

// One picture of many screenshots: each shrunk to the same width, in rows, with its name under it.

#include <filesystem>
#include <string>
#include <vector>

namespace gallery {

struct Shot {
    std::string name;
    std::filesystem::path file;
};

// Writes the sheet as a PNG; false when no shot could be read or the file could not be written.
bool writeContactSheet(const std::vector<Shot>& shots, const std::filesystem::path& out, int columns = 6,
    int thumbWidth = 240);

} // namespace gallery

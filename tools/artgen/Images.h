#pragma once
// Button, icon and background images of the scenes, drawn as PNG with their "@2x" twins for scale-2
// phone screens.
#include <filesystem>
#include <string>
#include <vector>

struct ImageInfo {
    std::string name;
    int width, height;
};

std::vector<ImageInfo> generateImages(const std::filesystem::path& bundle);

#pragma once
// Button, icon and background images of the scenes and screens, drawn as PNG with their "@2x" twins for
// scale-2 phone screens and their "Ipad" twins where the tablet has images of its own.
#include "ImageKit.h"

#include <filesystem>
#include <vector>

// Writes every image into the bundle folder; false when one could not be written.
bool generateImages(const std::filesystem::path& bundle, std::vector<ImageInfo>& written);

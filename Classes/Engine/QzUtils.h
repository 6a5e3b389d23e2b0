#pragma once

#include <string>

// Screen and folder helpers.
class QzUtils {
public:
    // The main screen has a scale of exactly 2.
    static bool isRetinaDisplay();

    // The image (anything with a scale()) has a scale of exactly 2.
    template <typename Image> static bool isRetinaImage(const Image& image) { return image.scale() == 2.0; }

    // `name` inside the app's Documents folder.
    static std::string documentsPath(const std::string& name);
};

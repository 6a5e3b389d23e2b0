#pragma once

#include <string>

// The base scene's touch event.
class QzMimoAnalitics {
public:
    // "UITouches" {"touches": zone}.
    static void logUITouch(const std::string& zone);
};

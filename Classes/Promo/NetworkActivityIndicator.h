#pragma once

#include <cstdint>

// A use counter behind the window's network activity indicator: the indicator shows while at least one
// user has switched it on and not yet off, so overlapping requests keep it visible until the last ends.
// Safe from any thread.
class NetworkActivityIndicator {
public:
    // Counter 0, indicator hidden.
    static void init();
    static void on();
    // Never below 0.
    static void off();

    static int32_t counter();
    static bool isVisible() { return counter() != 0; }
};

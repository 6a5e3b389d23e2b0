#pragma once

namespace platform {

// The platform's two clocks. `now()` is wall time in seconds since 2001-01-01 00:00:00 UTC, for what
// outlives the process. `monotonic()` is for everything measured within one run. Both can be switched
// to a manual clock that moves only when told to (tests, --virtual-time); then both advance together.
class Clock {
public:
    // Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double kReferenceDateOffset = 978307200.0;

    static double now();
    static double monotonic();

    // Manual mode. `wallStart` is the wall time the manual clock shows at monotonic 0.
    static void useManual(double wallStart = 800000000.0);
    static void useReal();
    static bool isManual();
    // Moves the manual clock forward (never backward) to `monotonicTime`.
    static void advanceTo(double monotonicTime);
    static void advance(double seconds);
};

} // namespace platform

#pragma once

#include "Platform/UI/Geometry.h"

// The frames of the scene's own controls, per device kind, in points of the scene's view. The whole-app tests
// and the gallery find their taps on these controls here too, so a control moved here moves their taps with it.

inline platform::Rect gridButtonFrame(bool tablet)
{
    return tablet ? platform::Rect(648, 240, 120, 120) : platform::Rect(260, 120, 60, 60);
}
inline platform::Rect aboutButtonFrame(bool tablet)
{
    return tablet ? platform::Rect(140, 135, 50, 50) : platform::Rect(60, 60, 40, 40);
}
inline platform::Rect recordButtonFrame(bool tablet)
{
    return tablet ? platform::Rect(0, 100, 120, 120) : platform::Rect(0, 50, 60, 60);
}
// The record button while a replay plays: in the top corner, where a tap ends the replay.
inline platform::Rect replayButtonFrame(bool tablet)
{
    return tablet ? platform::Rect(0, 0, 120, 120) : platform::Rect(0, 0, 60, 60);
}

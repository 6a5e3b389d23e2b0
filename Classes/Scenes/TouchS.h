#pragma once

#include "Platform/UI/Geometry.h"

#include <memory>

namespace platform {
class Touch;
}

// One finger the base scene follows from touch-down to lift: where and when it went down, whether it
// has moved far enough to be a drag, and what a character's drag handling keeps on it. Every field
// starts as zero, false or empty.
class TouchS {
public:
    // When the finger went down (the scene's monotonic time of its touch-down event).
    double startTime() const { return m_startTime; }
    void setStartTime(double time) { m_startTime = time; }
    // Where it went down, in the scene's view; a re-armed drag moves it forward.
    platform::Point startPoint() const { return m_startPoint; }
    void setStartPoint(platform::Point point) { m_startPoint = point; }
    platform::Point lastPoint() const { return m_lastPoint; }
    void setLastPoint(platform::Point point) { m_lastPoint = point; }
    // The entry is finished and goes with the next cleanup.
    bool removeFlag() const { return m_removeFlag; }
    void setRemoveFlag(bool remove) { m_removeFlag = remove; }
    // The finger this entry follows, not kept alive by it (null once it has gone).
    platform::Touch* origTouch() const { return m_origTouch.lock().get(); }
    void setOrigTouch(const std::shared_ptr<platform::Touch>& touch) { m_origTouch = touch; }
    // Whether this entry follows `touch`. A finger that has gone never matches, so a new finger made
    // where an old one lay in memory is never taken for it.
    bool follows(const platform::Touch* touch) const { return touch && m_origTouch.lock().get() == touch; }
    // The finger moved beyond the threshold: it is a drag, never a tap.
    bool didMove() const { return m_didMove; }
    void setDidMove(bool moved) { m_didMove = moved; }
    // A drag has just played its animation: the next report re-arms it instead of playing again.
    bool resetStartPositionOnMove() const { return m_resetStartPositionOnMove; }
    void setResetStartPositionOnMove(bool reset) { m_resetStartPositionOnMove = reset; }
    double lastFlick() const { return m_lastFlick; }
    void setLastFlick(double flick) { m_lastFlick = flick; }
    // The direction of the drag as the character's scene last saw it.
    platform::Point lastDirection() const { return m_lastDirection; }
    void setLastDirection(platform::Point direction) { m_lastDirection = direction; }

private:
    double m_startTime = 0;
    platform::Point m_startPoint;
    platform::Point m_lastPoint;
    bool m_removeFlag = false;
    std::weak_ptr<platform::Touch> m_origTouch;
    bool m_didMove = false;
    bool m_resetStartPositionOnMove = false;
    double m_lastFlick = 0;
    platform::Point m_lastDirection;
};

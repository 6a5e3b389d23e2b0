#pragma once

#include "Platform/UI/Geometry.h"

#include <memory>
#include <vector>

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

    // The live entry of `entries` that follows `touch`, or null.
    static std::shared_ptr<TouchS> liveEntry(const std::vector<std::shared_ptr<TouchS>>& entries,
        const platform::Touch* touch)
    {
        for (const std::shared_ptr<TouchS>& entry : entries)
            if (entry->follows(touch) && !entry->removeFlag())
                return entry;
        return nullptr;
    }
    // Drops the finished entries, scanning from the end.
    static void removeFinished(std::vector<std::shared_ptr<TouchS>>& entries)
    {
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i]->removeFlag())
                entries.erase(entries.begin() + std::ptrdiff_t(i));
    }
    static float distanceSquared(platform::Point a, platform::Point b)
    {
        float dx = float(a.x - b.x);
        float dy = float(a.y - b.y);
        return dx * dx + dy * dy;
    }
    // A drag acts on every second report: answers whether this one acts; the next one only moves the
    // start point to where the finger is then.
    bool takeDragTurn(platform::Point point)
    {
        if (m_resetStartPositionOnMove) {
            m_startPoint = point;
            m_resetStartPositionOnMove = false;
            return false;
        }
        m_resetStartPositionOnMove = true;
        return true;
    }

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

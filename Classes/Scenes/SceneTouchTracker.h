#pragma once

#include "Classes/Scenes/TouchS.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class View;
}

// The fingers on a scene, one TouchS each from touch-down until it lifts or is cancelled, and the rules
// both scene bases apply to them: a finger becomes a drag once it is more than 5 points (a squared distance
// above 25) from where it went down, and no sooner than 0.1 s after; what a drag or a lift does is the
// scene's. Places are in the scene's view. Main thread only.
class SceneTouchTracker {
public:
    static constexpr double kMoveMinimumAge = 0.1;
    static constexpr int kMoveMinimumDistanceSquared = 25;

    // A finger on the character that counts as a drag: the finger, its entry and where it is now.
    using DragReport = std::function<void(platform::Touch& touch, TouchS& entry, platform::Point point)>;
    // A finger lifted on the character, with its live entry (null when it has none left).
    using LiftReport = std::function<void(platform::Touch& touch, TouchS* entry)>;
    // A finger lifted anywhere else.
    using ElsewhereReport = std::function<void(platform::Touch& touch)>;

    // One entry for each finger of a touch-down, started at `now` where the finger is in `sceneView`.
    void began(const platform::TouchSet& touches, const platform::View* sceneView, double now);
    // Each finger on `character` whose live entry now counts as a drag is marked moved and reported; then
    // the finished entries go.
    void moved(const platform::TouchSet& touches, const platform::View* sceneView, const platform::View* character,
        double now, const DragReport& drag);
    // Each lifted finger is reported, on `character` to `lifted` and elsewhere to `elsewhere` (which may be
    // empty); its entry is finished either way, and then the finished entries go.
    void ended(const platform::TouchSet& touches, const platform::View* character, const LiftReport& lifted,
        const ElsewhereReport& elsewhere);
    // The fingers' entries are finished; the finished entries go.
    void cancelled(const platform::TouchSet& touches);

    // The entry following `touch` that is not finished, or null.
    std::shared_ptr<TouchS> liveEntryFor(const platform::Touch* touch) const;
    // Drops the finished entries.
    void removeFinished();
    // Takes out the entries that have not moved, the youngest first.
    std::vector<std::shared_ptr<TouchS>> takeUnmoved();
    void clear() { m_entries.clear(); }
    void reserve(size_t count) { m_entries.reserve(count); }
    size_t size() const { return m_entries.size(); }
    // In touch-down order.
    const std::vector<std::shared_ptr<TouchS>>& entries() const { return m_entries; }

private:
    std::vector<std::shared_ptr<TouchS>> m_entries;
};

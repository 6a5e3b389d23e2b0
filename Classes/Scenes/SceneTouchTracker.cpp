/*
 * Keeps one TouchS entry per finger, in touch-down order, and turns the platform's began, moved,
 * ended and cancelled calls into entries, drag reports and lift reports. began only appends
 * entries. moved, ended and cancelled find entries through TouchS::liveEntry, mark them moved or
 * finished, and then call removeFinished, so finished entries leave only after a whole pass over
 * the touch set. takeUnmoved lets a scene pull out the entries that never became drags.
 */
#include "Classes/Scenes/SceneTouchTracker.h"

#include "Platform/UI/View.h"

void SceneTouchTracker::began(const platform::TouchSet& touches, const platform::View* sceneView, double now)
{
    for (const std::shared_ptr<platform::Touch>& touch : touches) {
        auto entry = std::make_shared<TouchS>();
        entry->setStartTime(now);
        entry->setStartPoint(touch->locationInView(sceneView));
        // The last point starts at touch-down, so the first drag is measured from where the finger
        // went down.
        entry->setLastPoint(entry->startPoint());
        entry->setOrigTouch(touch);
        m_entries.push_back(std::move(entry));
    }
}

void SceneTouchTracker::moved(const platform::TouchSet& touches, const platform::View* sceneView,
    const platform::View* character, double now, const DragReport& drag)
{
    for (const std::shared_ptr<platform::Touch>& touch : touches) {
        // A finger with no live entry, or one not in the character's view, is skipped before its
        // place is even measured.
        std::shared_ptr<TouchS> entry = liveEntryFor(touch.get());
        if (!entry || !character || touch->view().get() != character)
            continue;
        platform::Point point = touch->locationInView(sceneView);
        // The age is compared in single precision, as the finger's times always were.
        float age = float(now - entry->startTime());
        // For example, a finger 20 points away only 0.05 s after touch-down still does nothing. At
        // float(0.1) s or later it is tested for distance.
        if (age < float(kMoveMinimumAge))
            continue;
        // The squared distance is cut to an int before the comparison: 25.9 becomes 25 and does
        // not count, while 26.0 does. A finger 6 points right of touch-down gives 36 and counts.
        if (int(TouchS::distanceSquared(point, entry->startPoint())) > kMoveMinimumDistanceSquared) {
            entry->setDidMove(true);
            // didMove is only ever set here, so each later move past the threshold is reported as
            // a drag too.
            drag(*touch, *entry, point);
        }
    }
    // Entries that a report or an earlier call has finished leave here.
    removeFinished();
}

void SceneTouchTracker::ended(const platform::TouchSet& touches, const platform::View* character,
    const LiftReport& lifted, const ElsewhereReport& elsewhere)
{
    for (const std::shared_ptr<platform::Touch>& touch : touches) {
        // Held here: what the report does may empty the list.
        std::shared_ptr<TouchS> entry = liveEntryFor(touch.get());
        // The report is chosen only by the view the finger is in, not by whether it has an entry.
        // A lift on the character with no entry passes null.
        if (character && touch->view().get() == character)
            lifted(*touch, entry.get());
        else if (elsewhere)
            elsewhere(*touch);
        // The entry is marked after the report, so during the report it is still found as live.
        if (entry)
            entry->setRemoveFlag(true);
    }
    removeFinished();
}

void SceneTouchTracker::cancelled(const platform::TouchSet& touches)
{
    // A cancelled finger reports nothing; its entry is only finished.
    for (const std::shared_ptr<platform::Touch>& touch : touches)
        if (std::shared_ptr<TouchS> entry = liveEntryFor(touch.get()))
            entry->setRemoveFlag(true);
    removeFinished();
}

std::shared_ptr<TouchS> SceneTouchTracker::liveEntryFor(const platform::Touch* touch) const
{
    return TouchS::liveEntry(m_entries, touch);
}

void SceneTouchTracker::removeFinished() { TouchS::removeFinished(m_entries); }

std::vector<std::shared_ptr<TouchS>> SceneTouchTracker::takeUnmoved()
{
    std::vector<std::shared_ptr<TouchS>> taken;
    // Walking backwards means erasing index i leaves the lower, unvisited indices where they were.
    // It also puts the youngest entry first in the result.
    for (size_t i = m_entries.size(); i-- > 0;) {
        if (!m_entries[i]->didMove()) {
            taken.push_back(m_entries[i]);
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
        }
    }
    return taken;
}

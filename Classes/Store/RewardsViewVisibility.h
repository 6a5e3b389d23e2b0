#pragma once

// A screen over which the character status may show a rewards bubble tells whether its view is visible for
// that. A controller that does not implement it never gets a bubble.
class RewardsViewVisibility {
public:
    virtual ~RewardsViewVisibility() = default;
    virtual bool isViewVisibleForRewards() const = 0;
};

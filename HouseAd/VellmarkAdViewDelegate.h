#pragma once

class VellmarkAdView;

// Hears whether the house ad has something to show. Both calls are optional.
class VellmarkAdViewDelegate {
public:
    virtual ~VellmarkAdViewDelegate() = default;
    virtual void VellmarkAdRequestSucceeded(VellmarkAdView& view) { (void)view; }
    virtual void VellmarkAdRequestFailed(VellmarkAdView& view) { (void)view; }
};

#pragma once

namespace platform {
class Value;
}

// Told about the news splash (the base scene).
class VellmarkNewsDelegate {
public:
    virtual ~VellmarkNewsDelegate() = default;
    // A fresh splash can be shown now.
    virtual void VellmarkNewsNewSplashScreenReady() = 0;
    // The splash was closed.
    virtual void VellmarkNewsDidClose() = 0;
    // A news reply was read: its JSON value, or null for text that is no JSON. Called on the check's thread.
    virtual void VellmarkNewsUpdate(const platform::Value* reply) = 0;
};

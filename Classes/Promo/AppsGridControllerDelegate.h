#pragma once

// Told when the apps grid has closed (the base scene).
class AppsGridControllerDelegate {
public:
    virtual ~AppsGridControllerDelegate() = default;
    virtual void appGridDidClose() { }
};

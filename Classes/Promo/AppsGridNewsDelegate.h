#pragma once

// Told by the configuration holder when the grid button's image has arrived (the base scene).
class AppsGridNewsDelegate {
public:
    virtual ~AppsGridNewsDelegate() = default;
    virtual void gridIconIsAvailable() { }
};

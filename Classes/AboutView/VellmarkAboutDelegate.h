#pragma once

// Asked by the about screen to take it away.
class VellmarkAboutDelegate {
public:
    virtual ~VellmarkAboutDelegate() = default;
    virtual void closeVellmarkAbout() = 0;
};

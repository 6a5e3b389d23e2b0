#pragma once

#include <memory>

namespace platform {
class Image;
}

// What the share screen asks of the scene that opened it. Every operation has a body that does nothing,
// so a scene implements only what it offers.
class ShareMainViewDelegate {
public:
    virtual ~ShareMainViewDelegate() = default;
    // The screen has closed for good.
    virtual void shareMainViewDidClose() { }
    // Show the share sheet again: phones ask on the main thread, tablets from any thread.
    virtual void showActionSheet() { }
    virtual void showActionSheetIpadOnMainThread() { }
    // The frame on screen, for the phone's backdrop; none gives the character at rest.
    virtual std::shared_ptr<platform::Image> getAnimationImage() const { return nullptr; }
};

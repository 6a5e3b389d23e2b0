#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How the app was started: by an address (--open-url), and/or from a push notification
// (--push-launch), whose payload is given.
struct LaunchOptions {
    std::optional<std::string> url;
    std::optional<Value> remoteNotification;
};

// The app's side of the application's life. Every operation is optional.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool didFinishLaunching(const LaunchOptions&) { return true; }
    // An address handed to the running app; answers whether it was taken.
    virtual bool handleOpenURL(const std::string&) { return true; }
    virtual void didReceiveRemoteNotification(const Value&) { }
    virtual void didRegisterForRemoteNotifications(const std::vector<uint8_t>&) { }
    virtual void didFailToRegisterForRemoteNotifications(const std::string&) { }
    virtual void didBecomeActive() { }
    virtual void willResignActive() { }
    // The last call before the process ends: save what must survive.
    virtual void willTerminate() { }
    virtual void didReceiveMemoryWarning() { }
};

} // namespace platform

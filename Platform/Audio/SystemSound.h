#pragma once

#include <string>

namespace platform {

// A short sound played once, fire and forget, on a playback queue of its own that is disposed when the
// sound has played out. Main thread only.
class SystemSound {
public:
    // Answers whether the sound started; a missing or foreign file (not the voice format) plays nothing.
    static bool play(const std::string& path);
    // Sounds still playing.
    static size_t activeCount();
};

} // namespace platform

#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// The saved-videos album: the "Tavrin" folder in the user's videos folder (`xdg-user-dir VIDEOS`, else
// ~/Videos). Only MP4 videos go there.
class PhotoLibrary {
public:
    // Nothing when the video was saved, else the error's text. Runs on the main loop.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    // FFmpeg opens the file as an MP4 (or its QuickTime kin) holding a video stream.
    static bool isVideoCompatibleWithSavedPhotosAlbum(const std::string& path);

    // Copies the video into the album on a worker thread, under a name no earlier file has.
    static void saveVideoToSavedPhotosAlbum(const std::string& path, Completion completion);

    // The copy itself: the new file's path, or nothing with `error` set.
    static std::optional<std::string> copyIntoAlbum(const std::string& path, std::string& error);

    static std::string albumFolder();
};

} // namespace platform

#pragma once

#include "Classes/Sharing/ShareType.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace platform {
class ActionSheet;
class ActionSheetDelegate;
} // namespace platform

// One choice of the base scene's share sheet: its button, what "ShareMenuClicked" logs for it, and what a tap
// on it does.
struct ShareSheetChoice {
    enum class Action { Replay, Share, Close, CloseDeletingVideo };
    // The English text, which is also the key of its translation.
    const char* title;
    const char* item;
    Action action;
    // What the share screen is opened with (Share only).
    ShareType type = ShareType::kShareNone;
    // Only an MP4 video can go to the photo library.
    bool onlyWithMP4 = false;

    bool closes() const { return action == Action::Close || action == Action::CloseDeletingVideo; }
};

// The sheet's table: every choice of the video sheet or of the image sheet, in the order shown; "Close" comes
// last (on phones it is the sheet's cancel button). The whole-app tests and the gallery find a button's place
// from this table as well, so a new row moves their taps with it.
inline std::span<const ShareSheetChoice> shareSheetTable(bool imageMode)
{
    using enum ShareSheetChoice::Action;
    using enum ShareType;
    static constexpr ShareSheetChoice video[] = {
        {"Play", "play", Replay},
        {"Save to Photos", "library", Share, kShareVideoToLibrary, true},
        {"Send via E-Mail", "email", Share, kShareVideoByMail},
        {"Upload to Facebook", "facebook", Share, kShareVideoToFacebook},
        {"Upload to YouTube", "youtube", Share, kShareVideoToYouTube},
        // Leaving the video choices lets the video's work files go; leaving the image choices keeps them.
        {"Close", "close", CloseDeletingVideo},
    };
    static constexpr ShareSheetChoice image[] = {
        {"Save to Photos", "library", Share, kShareImageToLibrary},
        {"Upload to Facebook", "facebook", Share, kShareImageToFacebook},
        {"Send via E-Mail", "email", Share, kShareImageByMail},
        {"Close", "close", Close},
    };
    if (imageMode)
        return image;
    return video;
}

// The choices one sheet offers: the rows of its mode that the video's format allows, numbered as the sheet's
// buttons are. Without "Save to Photos" (an AVI video) each later button still means what it means with it.
class ShareSheetChoices {
public:
    ShareSheetChoices(bool imageMode, bool mp4);

    int count() const { return static_cast<int>(m_offered.size()); }
    // The choice of the button at `index`; null for any other index (a tap outside a tablet's sheet).
    const ShareSheetChoice* at(int index) const;
    // The index of the button with that (English) title; -1 when the sheet does not offer it.
    int indexOf(std::string_view title) const;
    // A sheet of these buttons as the scene shows it on this device kind: the titles translated, and on phones
    // "Close" as the cancel button on the black opaque style. Not shown yet.
    std::shared_ptr<platform::ActionSheet> makeSheet(platform::ActionSheetDelegate* delegate) const;

private:
    std::vector<const ShareSheetChoice*> m_offered;
};

/*
 * Builds the list of share-sheet choices that one sheet offers from the static table of its mode.
 * It skips rows that need an MP4 when the video is not one. Button indices then map straight to
 * m_offered, and makeSheet adds the buttons in that same order so the two stay aligned.
 */
#include "Classes/Scenes/ShareSheetChoices.h"

#include "Platform/Foundation/Localized.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/Screen.h"

ShareSheetChoices::ShareSheetChoices(bool imageMode, bool mp4)
{
    for (const ShareSheetChoice& choice : shareSheetTable(imageMode)) {
        // Skipping a row shifts every later index down by one, and at() and indexOf follow that
        // shift.
        if (!choice.onlyWithMP4 || mp4)
            m_offered.push_back(&choice);
    }
}

const ShareSheetChoice* ShareSheetChoices::at(int index) const
{
    // Negative indices and indices past the end both give null.
    return index >= 0 && index < count() ? m_offered[static_cast<size_t>(index)] : nullptr;
}

int ShareSheetChoices::indexOf(std::string_view title) const
{
    for (int i = 0; i < count(); ++i)
        if (title == m_offered[static_cast<size_t>(i)]->title)
            return i;
    return -1;
}

std::shared_ptr<platform::ActionSheet> ShareSheetChoices::makeSheet(platform::ActionSheetDelegate* delegate) const
{
    auto sheet = std::make_shared<platform::ActionSheet>("", delegate);
    int close = -1;
    for (const ShareSheetChoice* choice : m_offered) {
        int index = sheet->addButtonWithTitle(platform::localized(choice->title));
        // If more than one row closes, the last one becomes the cancel button.
        if (choice->closes())
            close = index;
    }
    // Tablets get neither a cancel button nor the black opaque style.
    if (!platform::Screen::main().isTablet()) {
        sheet->setCancelButtonIndex(close);
        sheet->setActionSheetStyle(platform::ActionSheetStyle::BlackOpaque);
    }
    return sheet;
}

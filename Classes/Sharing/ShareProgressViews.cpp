/*
 * Constructs the four share panels: each passes its layout zone name to SharePanelView and fills
 * its element slots through the add helpers, in the order the elements stack.
 */
#include "Classes/Sharing/ShareProgressViews.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ProgressView.h"

YouTubeUploadProgress::YouTubeUploadProgress(const SceneLayout& layout)
    : SharePanelView(layout, "youTubeUploadProgress")
{
    // The line reads centred over the bar, as the conversion's does.
    m_labelUpload = addLabel(layout, "labelUpload");
    // addLabel centres only multi-line labels, so this single-line label is centred here.
    m_labelUpload->setTextAlignment(platform::TextAlignment::Center);
    m_progressView = addProgressView(layout, "progressView");
    // Added last, the button lies above the label and the bar.
    m_buttonStopUploading = addButton(layout, "buttonStopUploading");
}

FacebookUpload::FacebookUpload(const SceneLayout& layout)
    : SharePanelView(layout, "facebookBackground")
{
    m_label = addLabel(layout, "facebookProgressLabel");
    m_label->setTextAlignment(platform::TextAlignment::Center);
    m_progressView = addProgressView(layout, "progressViewFacebookUpload");
    m_cancelButton = addButton(layout, "facebookCancelUploadButton");
}

YouTubeUploadFinished::YouTubeUploadFinished(const SceneLayout& layout)
    : SharePanelView(layout, "uploadYouTubeFinished")
{
    // A line count of 0 is not 1, so addLabel centres this label itself.
    m_label = addLabel(layout, "labelUploadFinished", 0);
    m_buttonPostToFacebook = addButton(layout, "buttonPostToFacebook");
    m_buttonSendViaEmail = addButton(layout, "buttonSendViaEmail");
    m_buttonClose = addButton(layout, "buttonClose");
}

FacebookUploadFinished::FacebookUploadFinished(const SceneLayout& layout)
    : SharePanelView(layout, "facebookUploadFinished")
{
    m_labelTitle = addLabel(layout, "labelTitle", 0);
    m_buttonSendViaEmail = addButton(layout, "buttonSendViaEmail");
    m_buttonClose = addButton(layout, "buttonClose");
}

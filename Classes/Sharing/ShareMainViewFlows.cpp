// The flows of the share types, where the share screen hands over after the conversion and where its
// alerts and its views' buttons lead. Not built yet: the video-site and social uploads replace their steps
// here. Until then a step that would show a flow is logged and goes back to the share sheet (the video
// stays for another choice), so the user is never left on an empty screen.
#include "Classes/Sharing/ShareMainView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"

void ShareMainView::flowNotBuilt(const char* step)
{
    platform::log("ShareMainView: %s is not built yet; back to the share sheet\n", step);
    // On the next turn: a step may run while the screen is still being presented.
    platform::RunLoop::main().cancelPrevious(this, "flowNotBuilt");
    platform::RunLoop::main().performAfter(this, "flowNotBuilt", 0, [this] { closeShareMainViewWithActionSheetBackOn(); });
}

// Type 2 after the conversion: the social login, then the comment form.
void ShareMainView::showFacebookUpload() { flowNotBuilt("the social upload"); }

// Type 9: the link of the uploaded video posted to the social feed.
void ShareMainView::facebookStreamPublish() { flowNotBuilt("posting the link to the social feed"); }

// Tags 1 and 2, "Retry".
void ShareMainView::facebookCheckUserVideoLimit() { flowNotBuilt("the social upload-limit check"); }

// Tag 6, "Retry", 0.2 s after the logout.
void ShareMainView::facebookLogin() { flowNotBuilt("the social login"); }

// Tag 6: the social progress view goes (there is none yet).
void ShareMainView::hideFacebookBackground() { }

// Tag 6, "Retry": the social session is logged out (there is no social client yet).
void ShareMainView::facebookLogout() { }

// Tag 7, "YES": the page's like link (there is no social client yet).
void ShareMainView::openFacebookLikeLink() { platform::log("ShareMainView: the like link is not built yet\n"); }

// The upload form is complete: its fields are taken, the form goes and the upload starts.
void ShareMainView::showYouTubeUploadProgress() { flowNotBuilt("the video-site upload"); }

// The upload progress view's cancel button.
void ShareMainView::stopUploadClicked() { flowNotBuilt("cancelling the video-site upload"); }

// The video-site finished view: its link to the social feed, and its close button.
void ShareMainView::shareToFacebook() { flowNotBuilt("posting the link to the social feed"); }

void ShareMainView::closeUploadYouTubeFinished() { flowNotBuilt("closing after the video-site upload"); }

// The social form's share and close buttons, the social progress view's cancel button, the social finished
// view's close button.
void ShareMainView::uploadVideoToFacebook() { flowNotBuilt("the social upload"); }

void ShareMainView::closeFacebookUploadView() { flowNotBuilt("closing the social form"); }

void ShareMainView::cancelFacebookUpload() { flowNotBuilt("cancelling the social upload"); }

void ShareMainView::closeFacebookUploadFinish() { flowNotBuilt("closing after the social upload"); }

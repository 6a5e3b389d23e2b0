#pragma once

#include <cstdint>

// What a share screen is asked to do. The number is kept in the sharing record, so the values stay; the record
// alone turns a type into its number and back. A switch over it names every value (no default), so that a new
// one is met everywhere it matters.
enum class ShareType : int32_t {
    // Nothing asked yet: a fresh sharing record, or one whose stored number means nothing to this version.
    kShareNone = 0,
    kShareVideoToYouTube = 1,
    kShareVideoToFacebook = 2,
    kShareVideoByMail = 3,
    kShareVideoToLibrary = 4,
    kShareImageToFacebook = 5,
    kShareImageByMail = 6,
    kShareImageToLibrary = 7,
    // Back from the social sign-on: the screen goes on as the type in the sharing record.
    kShareFacebookAfterLogin = 8,
    // The uploaded video's link posted to the social feed; only ever read from the sharing record.
    kShareYouTubeLinkToFacebook = 9,
};

#pragma once

namespace platform {

// The media libraries speak on the terminal of their own accord, before the app has closed its standard
// streams: FFmpeg's demuxers and decoders ("[wav @ 0x...] ...") and ALSA while a sound device is looked for
// ("ALSA lib ..."). This sends FFmpeg's errors (and worse) to the log and drops the rest of what either says.
// Called once at start, before either library is used; safe to call again.
void routeLibraryMessages();

} // namespace platform

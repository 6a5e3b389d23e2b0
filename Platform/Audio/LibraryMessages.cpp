#include "Platform/Audio/LibraryMessages.h"

#include "Platform/Foundation/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace platform {

namespace {

void ffmpegMessage(void* context, int level, const char* format, va_list args)
{
    if (level > AV_LOG_ERROR)
        return;
    char text[1024];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty())
        return;
    // Named by what spoke ("wav", "mp3float"), not by its address.
    const AVClass* speaker = context ? *static_cast<const AVClass* const*>(context) : nullptr;
    if (speaker && speaker->item_name)
        log("FFmpeg: %s: %s", speaker->item_name(context), line.c_str());
    else
        log("FFmpeg: %s", line.c_str());
}

// ALSA's error handler: the source file, line and function, an error number, then printf-style text.
void alsaMessage(const char*, int, const char*, int, const char*, ...) { }

} // namespace

void routeLibraryMessages()
{
    av_log_set_callback(ffmpegMessage);
    // SDL loads libasound when it looks for a device; loaded here first (and kept, so that the handler stays),
    // it takes the handler before it can speak. Without libasound there is nothing to quiet.
    if (void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
            set(alsaMessage);
    }
}

} // namespace platform

#include "Platform/Services/PhotoLibrary.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Subprocess.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

namespace platform {

namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string trimmedLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '/'))
        line.pop_back();
    return line;
}

// "Tavrin 2024-05-01 18.30.05": when the video was saved, in local time.
std::string baseName()
{
    std::time_t t = static_cast<std::time_t>(std::floor(Clock::now() + Clock::kReferenceDateOffset));
    std::tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "Tavrin %Y-%m-%d %H.%M.%S", &local);
    return text;
}

std::string systemError(const std::string& what, int code) { return what + ": " + std::strerror(code); }

} // namespace

bool PhotoLibrary::isVideoCompatibleWithSavedPhotosAlbum(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return false;
    // Read as a local file whatever the name looks like, and never through another protocol.
    std::string url = "file:" + std::filesystem::absolute(path, ec).string();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* context = nullptr;
    int opened = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    bool mp4 = context->iformat && std::strstr(context->iformat->name, "mp4") != nullptr;
    bool video = false;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            video = true;
    avformat_close_input(&context);
    return mp4 && video;
}

std::string PhotoLibrary::albumFolder()
{
    std::string home = homeFolder();
    std::string videos;
    SubprocessResult result = Subprocess::run({"xdg-user-dir", "VIDEOS"}, 5.0);
    if (result.exited && result.exitStatus == 0)
        videos = trimmedLine(result.output);
    // xdg-user-dir answers the home itself when no videos folder is set up.
    std::string homeTrimmed = trimmedLine(home);
    if (videos.empty() || videos.front() != '/' || videos == homeTrimmed)
        videos = home + "/Videos";
    return videos + "/Tavrin";
}

std::optional<std::string> PhotoLibrary::copyIntoAlbum(const std::string& path, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "The video file " + path + " does not exist.";
        return std::nullopt;
    }
    fs::path album = albumFolder();
    fs::create_directories(album, ec);
    if (ec) {
        error = "Could not make the folder " + album.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::string extension = fs::path(path).extension().string();
    if (extension.empty())
        extension = ".mp4";
    // The copy is made under a hidden name and renamed onto a name this save claimed first: no earlier file
    // is ever replaced, and no half-copied video shows in the album.
    static std::atomic<unsigned> counter {0};
    fs::path partial
        = album / (".saving-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + extension);
    fs::copy_file(path, partial, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(partial, ec);
        error = "Could not copy the video into " + album.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::string base = baseName();
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = album / (base + (n == 1 ? "" : " " + std::to_string(n)) + extension);
        int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = systemError("Could not save the video as " + candidate.string(), errno);
            break;
        }
        ::close(fd);
        if (::rename(partial.c_str(), candidate.c_str()) != 0) {
            error = systemError("Could not save the video as " + candidate.string(), errno);
            fs::remove(candidate, ec);
            break;
        }
        return candidate.string();
    }
    if (error.empty())
        error = "No free name for the video in " + album.string();
    fs::remove(partial, ec);
    return std::nullopt;
}

void PhotoLibrary::saveVideoToSavedPhotosAlbum(const std::string& path, Completion completion)
{
    // Virtual time waits for the answer, which then comes at the same moment however long the work takes.
    RunLoop::main().beginExternalWork();
    std::thread([path, completion = std::move(completion)] {
        std::string error;
        auto saved = copyIntoAlbum(path, error);
        if (saved)
            log("PhotoLibrary: saved the video as %s", saved->c_str());
        else
            log("PhotoLibrary: %s", error.c_str());
        std::optional<std::string> result;
        if (!saved)
            result = error;
        RunLoop::main().post([completion, result] {
            if (completion)
                completion(result);
        });
        RunLoop::main().endExternalWork();
    }).detach();
}

} // namespace platform

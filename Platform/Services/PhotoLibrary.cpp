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
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "Tavrin %Y-%m-%d %H.%M.%S", &local);
    return text;
}

std::string systemError(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// Copies the bytes of `from` into `to` (made anew); false with the system's reason in `failure` (a full disk
// says so, where a copy that only counts the bytes written would say less).
bool copyBytes(const std::string& from, const std::string& to, int& failure)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        failure = errno;
        return false;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        failure = errno;
        ::close(in);
        return false;
    }
    bool copied = true;
    char buffer[1 << 16];
    while (copied) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0) {
                failure = errno;
                copied = false;
            }
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                failure = errno;
                copied = false;
                break;
            }
            done += w;
        }
    }
    if (::close(out) != 0 && copied) {
        failure = errno;
        copied = false;
    }
    ::close(in);
    return copied;
}

// A file or folder as an alert can show it: its folder's name and its own ("Videos/Tavrin"), which a line
// holds where a whole path would be cut.
std::string shown(const std::filesystem::path& path)
{
    return (path.parent_path().filename() / path.filename()).string();
}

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
        error = "Could not make the folder " + shown(album) + ": " + ec.message();
        return std::nullopt;
    }
    std::string extension = fs::path(path).extension().string();
    if (extension.empty())
        extension = ".mp4";
    // The copy is made under a hidden name and renamed onto a name this save claimed first: no earlier file
    // is ever replaced, and no half-copied video shows in the album.
    static std::atomic<unsigned> counter{0};
    fs::path partial = album / (".saving-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + extension);
    if (int failure = 0; !copyBytes(path, partial.string(), failure)) {
        error = systemError("Could not copy the video into " + shown(album), failure);
        fs::remove(partial, ec);
        return std::nullopt;
    }
    std::string base = baseName();
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = album / (base + (n == 1 ? "" : " " + std::to_string(n)) + extension);
        int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = systemError("Could not save the video as " + shown(candidate), errno);
            break;
        }
        ::close(fd);
        if (::rename(partial.c_str(), candidate.c_str()) != 0) {
            error = systemError("Could not save the video as " + shown(candidate), errno);
            fs::remove(candidate, ec);
            break;
        }
        return candidate.string();
    }
    if (error.empty())
        error = "No free name for the video in " + shown(album);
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

#include "Classes/Engine/FileLib.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/UI/Image.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

bool FileLib::saveFileFromURL(const std::string& url, const std::string& filePath, platform::ReplyKind kind)
{
    if (url.empty())
        return false;
    platform::HttpRequest request;
    request.url = url;
    request.replyKind = kind;
    // A reply without data is no file: the one already there stays.
    auto response = platform::HttpClient::download(request, filePath, true);
    if (!response.isSuccess()) {
        if (!response.completed())
            platform::log("Download to %s failed: %s", filePath.c_str(), response.error.c_str());
        else
            platform::log("Download to %s failed: HTTP status %d", filePath.c_str(), response.status);
        return false;
    }
    return true;
}

std::shared_ptr<platform::Image> FileLib::getUIImageFromURL(const std::string& url)
{
    if (url.empty())
        return nullptr;
    platform::HttpRequest request;
    request.url = url;
    request.replyKind = platform::ReplyKind::Picture;
    auto response = platform::HttpClient::send(request);
    if (!response.isSuccess()) {
        platform::log("Image download from %s failed: %s", url.c_str(),
            response.completed() ? ("HTTP status " + std::to_string(response.status)).c_str() : response.error.c_str());
        return nullptr;
    }
    return platform::Image::fromData(response.body);
}

bool FileLib::touchFile(const std::string& path) { return setFileModificationDate(path, platform::Clock::now()); }

bool FileLib::setFileModificationDate(const std::string& path, double date)
{
    if (!platform::Files::setModificationTime(path, date)) {
        platform::log("Could not set the date of %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

std::optional<double> FileLib::getFileModificationDate(const std::string& path)
{
    return platform::Files::modificationTime(path);
}

uint64_t FileLib::folderSize(const std::string& path)
{
    // Unlike Files::folderSize, folder entries count with their own size too.
    namespace fs = std::filesystem;
    uint64_t total = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat info { };
        // The entry itself: a link counts as the link, not what it points to.
        if (::lstat(it->path().c_str(), &info) == 0)
            total += uint64_t(info.st_size);
    }
    return total;
}

#include "Platform/Net/HttpClient.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Net/CurlTransfer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

HttpResponse perform(const HttpRequest& request, int fd)
{
    std::string error;
    std::unique_ptr<CurlTransfer> transfer = CurlTransfer::make(request, error, fd);
    if (!transfer) {
        HttpResponse response;
        response.error = error;
        return response;
    }
    return transfer->finish(curl_easy_perform(transfer->handle()));
}

} // namespace

HttpResponse HttpClient::send(const HttpRequest& request) { return perform(request, -1); }

HttpResponse HttpClient::download(const HttpRequest& request, const std::string& path, bool requireBody)
{
    HttpResponse response;
    if (path.empty()) {
        response.error = "no file to download into";
        return response;
    }
    // With the user's umask, or the mode of the file it replaces; held until renamed, so that the start-up
    // sweep of abandoned downloads leaves this one alone.
    std::string temp;
    int fd = Files::createTemporary(path + ".download-", path, temp);
    if (fd < 0) {
        response.error = "could not create a file beside " + path + ": " + std::strerror(errno);
        return response;
    }
    response = perform(request, fd);

    bool ok = response.isSuccess();
    struct stat written { };
    if (ok && requireBody && ::fstat(fd, &written) == 0 && written.st_size == 0) {
        response.error = "the reply has no body";
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        response.error = std::string("could not write the download: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        response.error = "could not replace " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    ::close(fd);
    return response;
}

} // namespace platform

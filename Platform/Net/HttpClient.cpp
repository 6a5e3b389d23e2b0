#include "Platform/Net/HttpClient.h"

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

HttpResponse HttpClient::send(const HttpRequest& request)
{
    return perform(request, -1);
}

HttpResponse HttpClient::download(const HttpRequest& request, const std::string& path, bool requireBody)
{
    HttpResponse response;
    if (path.empty()) {
        response.error = "no file to download into";
        return response;
    }
    std::string temp = path + ".download-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        response.error = "could not create " + temp + ": " + std::strerror(errno);
        return response;
    }
    ::fchmod(fd, 0644);
    response = perform(request, fd);

    bool ok = response.isSuccess();
    struct stat written {};
    if (ok && requireBody && ::fstat(fd, &written) == 0 && written.st_size == 0) {
        response.error = "the reply has no body";
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        response.error = std::string("could not write the download: ") + std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        response.error = std::string("could not write the download: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        response.error = "could not replace " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return response;
}

} // namespace platform

/*
 * Uploads videos to a service: uploadVideo optionally signs in with a form POST and takes the
 * Auth= token from the reply, and send then POSTs a two-part multipart/related body holding an
 * Atom entry and the file's bytes. Each upload lives in m_uploads under its ticket until it
 * finishes, fails or is cancelled; callbacks look their upload up by ticket and do nothing once it
 * is gone. Exchanges go through startExchange and launch, which key them in m_exchanges and, when
 * retries are enabled, start a failed exchange again after a growing delay under the same key.
 * fail reports on a later loop turn.
 */
#include "Platform/Services/VideoServiceClient.h"

#include "Platform/Foundation/HtmlEntities.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Settings.h"
#include "Platform/Foundation/TextCase.h"
#include "Platform/Net/AsyncHttpClient.h"
#include "Platform/Net/Multipart.h"
#include "Platform/Net/NetError.h"
#include "Platform/Net/PercentEscape.h"
#include "Platform/Services/AtomEntry.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {

// An upload's state, shared between m_uploads and the steps that run it; finish is moved out once,
// when the upload ends.
struct VideoServiceClient::Upload {
    uint64_t ticket = 0;
    uint64_t exchange = 0; // the exchange under way (a key of m_exchanges)
    VideoUploadRequest request;
    Progress progress;
    Finish finish;
};

namespace {

// The key of a request's retry, cancelled with the request.
std::string retryCallKey(uint64_t request) { return "retry-" + std::to_string(request); }

// One x-www-form-urlencoded pair, with both the name and the value percent-escaped.
std::string formField(const std::string& name, const std::string& value)
{
    return percentEscape(name, "-._~") + "=" + percentEscape(value, "-._~");
}

// The upload's metadata: an Atom entry.
std::string atomEntry(const VideoUploadRequest& request)
{
    std::ostringstream entry;
    // Each caller text is entity-escaped into the entry; the private marker is added only for
    // private uploads.
    entry << "<?xml version=\"1.0\"?>\n<entry xmlns=\"http://www.w3.org/2005/Atom\" "
             "xmlns:media=\"http://search.yahoo.com/mrss/\">"
          << "<media:group><media:title type=\"plain\">" << HtmlEntities::escape(request.title) << "</media:title>"
          << "<media:description type=\"plain\">" << HtmlEntities::escape(request.description) << "</media:description>"
          << "<media:category scheme=\"categories.cat\">" << HtmlEntities::escape(request.category)
          << "</media:category>"
          << "<media:keywords>" << HtmlEntities::escape(request.keywords) << "</media:keywords>"
          << (request.isPrivate ? "<private/>" : "") << "</media:group></entry>";
    return entry.str();
}

ServiceError transportError(const HttpResponse& response)
{
    // A failure before a status arrived, carrying the transport's message.
    return {NetError::kTransportDomain, NetError::kTransportCode, {}, response.error};
}

} // namespace

VideoServiceClient::VideoServiceClient(AsyncHttpClient* http)
    : m_http(http ? *http : AsyncHttpClient::shared())
{
}

VideoServiceClient::~VideoServiceClient()
{
    // Keys whose value is 0 are waiting for a retry and have no exchange to cancel; the waiting
    // retries are dropped with the loop's calls below.
    for (auto& [key, http] : m_exchanges)
        if (http)
            m_http.cancel(http);
    RunLoop::main().cancelAll(this);
}

bool VideoServiceClient::isRetryable(const HttpResponse& response)
{
    // An exchange that never completed, or one with a timeout or gateway status (408, 502, 503,
    // 504), is worth trying again; other statuses are final.
    if (!response.completed())
        return true;
    return response.status == 408 || response.status == 502 || response.status == 503 || response.status == 504;
}

uint64_t VideoServiceClient::startExchange(std::shared_ptr<const HttpRequest> request, Done done, std::string* error)
{
    // Each key is handed out once, whether or not the start succeeds; a failed start returns 0.
    uint64_t key = m_nextExchange++;
    return launch(key, std::move(request), std::move(done), 0, error) ? key : 0;
}

bool VideoServiceClient::launch(uint64_t key, std::shared_ptr<const HttpRequest> request, Done done, int attempt,
    std::string* error)
{
    uint64_t http = m_http.start(
        *request,
        [this, key, request, done, attempt](HttpResponse response) {
            // The key leaves m_exchanges when a reply arrives; retryLater puts it back with 0
            // while a retry waits, so cancelExchange still finds it.
            m_exchanges.erase(key);
            // Retries stop after kRetryLimit attempts; the last reply then goes to done as it is.
            if (m_retryEnabled && attempt < kRetryLimit && isRetryable(response))
                return retryLater(key, request, done, attempt + 1);
            done(std::move(response));
        },
        error);
    // Only a started exchange is recorded.
    if (http)
        m_exchanges[key] = http;
    return http != 0;
}

void VideoServiceClient::retryLater(uint64_t key, std::shared_ptr<const HttpRequest> request, Done done, int attempt)
{
    m_exchanges[key] = 0;
    // The delay doubles with each attempt: with a first delay of d, attempts 1, 2 and 3 wait d, 2d
    // and 4d.
    const double delay = kFirstRetryDelay * double(1 << (attempt - 1));
    log("VideoServiceClient: trying again in %.0f s (%d of %d)\n", delay, attempt, kRetryLimit);
    // The retry is scheduled under a key of its own, so cancelExchange can drop it.
    RunLoop::main().performAfter(this, retryCallKey(key), delay, [this, key, request, done, attempt] {
        std::string error;
        // A relaunch that cannot start ends the exchange with an otherwise empty response carrying
        // the error.
        if (launch(key, request, done, attempt, &error))
            return;
        m_exchanges.erase(key);
        HttpResponse failed;
        failed.error = error.empty() ? std::string("The exchange could not start.") : error;
        done(std::move(failed));
    });
}

void VideoServiceClient::cancelExchange(uint64_t key)
{
    auto it = m_exchanges.find(key);
    if (it == m_exchanges.end())
        return;
    // A value of 0 means a retry is waiting rather than an exchange.
    if (it->second)
        m_http.cancel(it->second);
    RunLoop::main().cancelPrevious(this, retryCallKey(key));
    m_exchanges.erase(it);
}

void VideoServiceClient::setCredentials(const std::string& user, const std::string& password)
{
    // Either part empty clears both, so uploads then go without signing in.
    if (user.empty() || password.empty()) {
        m_user.clear();
        m_password.clear();
    } else {
        m_user = user;
        m_password = password;
    }
}

std::string VideoServiceClient::mimeTypeForPath(const std::string& path)
{
    // The extension is compared in lower case; any extension not listed here, or none, is sent as
    // MP4.
    std::string ext = lowered(std::filesystem::path(path).extension().string());
    if (ext == ".avi")
        return "video/x-msvideo";
    if (ext == ".mov")
        return "video/quicktime";
    if (ext == ".3gp")
        return "video/3gpp";
    return "video/mp4";
}

std::string VideoServiceClient::multipartBody(const VideoUploadRequest& request, const std::string& data,
    const std::string& mimeType, const std::string& boundary)
{
    // The first part is the Atom entry and the second the video's bytes in binary; the caller's
    // boundary is used as it stands.
    std::string out = "--" + boundary + "\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n"
        + atomEntry(request) + "\r\n--" + boundary + "\r\nContent-Type: " + mimeType
        + "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    // Reserving first avoids reallocations while a large file's bytes are appended.
    out.reserve(out.size() + data.size() + boundary.size() + 8);
    out += data;
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

bool VideoServiceClient::isSetUp() const
{
    return !Settings::shared().string(kUploadUrlSetting).empty()
        && !Settings::shared().string(kLoginUrlSetting).empty();
}

uint64_t VideoServiceClient::uploadVideo(const VideoUploadRequest& request, Progress progress, Finish finish)
{
    auto upload = std::make_shared<Upload>();
    upload->ticket = m_nextTicket++;
    upload->request = request;
    upload->progress = std::move(progress);
    upload->finish = std::move(finish);
    m_uploads[upload->ticket] = upload;

    std::string loginUrl = Settings::shared().string(kLoginUrlSetting);
    // Without an upload address nothing can go, and with credentials the login address is needed
    // too; fail posts the end, so the ticket is still returned first.
    if (Settings::shared().string(kUploadUrlSetting).empty() || (!m_user.empty() && loginUrl.empty())) {
        log("VideoServiceClient: the settings %s and %s name no service; nothing uploaded\n", kLoginUrlSetting,
            kUploadUrlSetting);
        fail(upload->ticket, {kDomain, kNotConfiguredCode, {}, kNotSetUpMessage});
        return upload->ticket;
    }
    if (m_user.empty()) {
        // Without credentials the upload goes unsigned, with no Authorization header.
        send(upload, {});
        return upload->ticket;
    }
    HttpRequest signIn;
    signIn.url = loginUrl;
    signIn.method = "POST";
    signIn.timeout = 60;
    signIn.replyKind = ReplyKind::UploadService;
    signIn.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    signIn.body = formField("Email", m_user) + "&" + formField("Passwd", m_password) + "&"
        + formField("service", "video") + "&" + formField("source", "Tavrin");
    // Callbacks capture the ticket, not the upload, so a cancelled upload is found missing and
    // ignored.
    uint64_t ticket = upload->ticket;
    std::string error;
    upload->exchange = startExchange(
        std::make_shared<const HttpRequest>(std::move(signIn)),
        [this, ticket](HttpResponse response) {
            auto it = m_uploads.find(ticket);
            if (it == m_uploads.end())
                return;
            auto upload = it->second;
            upload->exchange = 0;
            // A sign-in that never got a status is a transport error.
            if (!response.completed())
                return fail(ticket, transportError(response));
            std::string text = response.bodyText();
            if (!response.isSuccess()) {
                // A refused sign-in carries its status and the reply's error code.
                std::string code = AtomEntry::errorCode(text);
                log("VideoServiceClient: sign-in refused (status %d, %s)\n", response.status,
                    code.empty() ? "no code" : code.c_str());
                return fail(ticket, {kDomain, response.status, code, "The sign-in was refused."});
            }
            std::string token;
            std::istringstream lines(text);
            // The token is the text after "Auth=" on its line, with trailing CRs and spaces cut;
            // when several lines hold one, the last wins.
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("Auth=", 0) == 0) {
                    token = line.substr(5);
                    while (!token.empty() && (token.back() == '\r' || token.back() == ' '))
                        token.pop_back();
                }
            }
            if (token.empty())
                return fail(ticket, {kDomain, kBadReplyCode, {}, "The sign-in reply holds no token."});
            send(upload, token);
        },
        &error);
    // A start that failed leaves exchange at 0 and reports the transport error on a later turn.
    if (!upload->exchange)
        fail(ticket, {NetError::kTransportDomain, NetError::kTransportCode, {}, error});
    return ticket;
}

void VideoServiceClient::send(const std::shared_ptr<Upload>& upload, const std::string& token)
{
    std::ifstream in(upload->request.videoPath, std::ios::binary);
    // A stream that failed other than by reaching the end means the file could not be read.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        log("VideoServiceClient: cannot read %s\n", upload->request.videoPath.c_str());
        return fail(upload->ticket, {kDomain, kFileUnreadableCode, {}, "The video file cannot be read."});
    }
    // Directories and other non-regular paths are refused too.
    if (!std::filesystem::is_regular_file(upload->request.videoPath)) {
        log("VideoServiceClient: no video at %s\n", upload->request.videoPath.c_str());
        return fail(upload->ticket, {kDomain, kFileUnreadableCode, {}, "The video file cannot be read."});
    }
    // The request's own MIME type wins; otherwise the type is guessed from the extension.
    std::string mime = upload->request.mimeType.empty() ? mimeTypeForPath(upload->request.videoPath)
                                                        : upload->request.mimeType;
    // A boundary of this body's own, which neither part holds: no text of the entry can end its part.
    const std::string boundary = multipartBoundary({atomEntry(upload->request), data, mime});
    HttpRequest post;
    post.url = Settings::shared().string(kUploadUrlSetting);
    post.method = "POST";
    post.timeout = 600;
    post.replyKind = ReplyKind::UploadService;
    post.body = multipartBody(upload->request, data, mime, boundary);
    // The boundary is quoted in the header; the slug goes in a header of its own.
    post.headers = {{"Content-Type", "multipart/related; boundary=\"" + boundary + "\""},
        {"Slug", upload->request.slug}};
    // The sign-in's token is sent as a bearer token; unsigned uploads leave the header out.
    if (!token.empty())
        post.headers.push_back({"Authorization", "Bearer " + token});
    if (!m_developerKey.empty())
        post.headers.push_back({"X-Developer-Key", m_developerKey});
    uint64_t ticket = upload->ticket;
    // Progress is looked up by ticket, so ticks after a cancel are dropped.
    post.uploadProgress = [this, ticket](uint64_t sent, uint64_t total) {
        auto it = m_uploads.find(ticket);
        if (it != m_uploads.end() && it->second->progress)
            it->second->progress(sent, total);
    };
    std::string error;
    upload->exchange = startExchange(
        std::make_shared<const HttpRequest>(std::move(post)),
        [this, ticket](HttpResponse response) {
            auto it = m_uploads.find(ticket);
            if (it == m_uploads.end())
                return;
            it->second->exchange = 0;
            if (!response.completed())
                return fail(ticket, transportError(response));
            std::string text = response.bodyText();
            if (!response.isSuccess()) {
                std::string code = AtomEntry::errorCode(text);
                log("VideoServiceClient: upload refused (status %d, %s)\n", response.status,
                    code.empty() ? "no code" : code.c_str());
                return fail(ticket, {kDomain, response.status, code, "The upload was refused."});
            }
            // A success status still fails when the reply holds no readable entry.
            auto entry = AtomEntry::parse(text);
            if (!entry) {
                log("VideoServiceClient: the upload's reply holds no entry\n");
                return fail(ticket, {kDomain, kBadReplyCode, {}, "The upload's reply could not be read."});
            }
            // finish is moved out and the upload erased before finish runs, so a cancel or a new
            // upload from inside finish finds the map already updated.
            auto finish = std::move(it->second->finish);
            m_uploads.erase(it);
            if (finish)
                finish(std::move(entry), std::nullopt);
        },
        &error);
    if (!upload->exchange)
        fail(ticket, {NetError::kTransportDomain, NetError::kTransportCode, {}, error});
}

void VideoServiceClient::fail(uint64_t ticket, ServiceError error)
{
    // Always on a later turn, so a caller never hears of the end before uploadVideo answered its ticket.
    RunLoop::main().post([this, ticket, error = std::move(error)] {
        // A cancel before this turn has erased the ticket, and then nothing is reported.
        auto it = m_uploads.find(ticket);
        if (it == m_uploads.end())
            return;
        auto finish = std::move(it->second->finish);
        m_uploads.erase(it);
        if (finish)
            finish(std::nullopt, error);
    });
}

void VideoServiceClient::cancel(uint64_t ticket)
{
    auto it = m_uploads.find(ticket);
    if (it == m_uploads.end())
        return;
    // Cancelling drops the exchange or its waiting retry; finish is not called.
    if (it->second->exchange)
        cancelExchange(it->second->exchange);
    m_uploads.erase(it);
}

void VideoServiceClient::fetchEntryText(const std::string& url, double timeout,
    std::function<void(std::optional<std::string> text)> completion)
{
    HttpRequest get;
    get.url = url;
    get.timeout = timeout;
    get.replyKind = ReplyKind::UploadService;
    std::string error;
    // The completion is shared so that both the reply's callback and the failure post below can
    // call it.
    auto done = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(completion));
    if (!startExchange(
            std::make_shared<const HttpRequest>(std::move(get)),
            [done](HttpResponse response) {
                // Only a success status yields the text; any other reply, or a transport failure,
                // yields nothing.
                if (response.isSuccess())
                    (*done)(response.bodyText());
                else
                    (*done)(std::nullopt);
            },
            &error)) {
        log("VideoServiceClient: the entry cannot be read: %s\n", error.c_str());
        // A failed start reports on a later turn, like the other failures.
        RunLoop::main().post([done] { (*done)(std::nullopt); });
    }
}

} // namespace platform

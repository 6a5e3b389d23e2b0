#include "Platform/Services/XdgEmailTransport.h"

#include "Platform/Foundation/Files.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Subprocess.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kProgram = "xdg-email";
// Attachments handed over more than a day ago have long been read by the mail client.
constexpr auto kOutboxKeep = std::chrono::hours(24);

std::string safeFileName(const std::string& name)
{
    std::string base = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    std::string out;
    for (char c : base)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            out += c;
    while (!out.empty() && out.front() == '.')
        out.erase(out.begin());
    return out.empty() ? "attachment" : out.substr(0, 200);
}

void clearOldOutbox(const std::filesystem::path& outbox)
{
    std::error_code ec;
    auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(outbox, ec)) {
        auto written = entry.last_write_time(ec);
        if (!ec && now - written > kOutboxKeep)
            std::filesystem::remove_all(entry.path(), ec);
    }
}

// The first line xdg-email wrote to its standard error, without the program's name before it.
std::string errorText(const SubprocessResult& result)
{
    std::string text = result.errorOutput;
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string::npos) {
        std::string line = text.substr(start, text.find('\n', start) - start);
        if (line.rfind("xdg-email: ", 0) == 0)
            line = line.substr(11);
        if (!line.empty())
            return line;
    }
    // Ended by a signal, or reaped by another so that its status is lost.
    if (result.exitStatus < 0)
        return "xdg-email ended without an exit status";
    return "xdg-email ended with status " + std::to_string(result.exitStatus);
}

} // namespace

XdgEmailTransport::XdgEmailTransport(double timeoutSeconds)
    : m_timeout(timeoutSeconds)
{
}

bool XdgEmailTransport::isInstalled() { return !Subprocess::findExecutable(kProgram).empty(); }

std::vector<std::string> XdgEmailTransport::arguments(const MailMessage& message, const std::string& attachmentPath)
{
    std::vector<std::string> argv{kProgram, "--utf8"};
    // xdg-email refuses empty option values: an empty subject or body is simply not given.
    if (!message.subject.empty())
        argv.insert(argv.end(), {"--subject", message.subject});
    std::string body = message.plainTextBody();
    if (!body.empty())
        argv.insert(argv.end(), {"--body", body});
    if (!attachmentPath.empty())
        argv.insert(argv.end(), {"--attach", attachmentPath});
    for (const auto& to : message.toRecipients) {
        if (MailMessage::isValidAddress(to))
            argv.push_back(to);
        else
            log("Mail: left out the recipient '%s', which is not a plain address", to.substr(0, 100).c_str());
    }
    return argv;
}

std::string XdgEmailTransport::writeAttachment(const MailAttachment& attachment)
{
    static std::atomic<unsigned> counter{0};
    std::string caches = Paths::caches();
    if (caches.empty()) {
        log("Mail: there is no home to keep the attachment in");
        return {};
    }
    std::filesystem::path outbox = caches + "/Outbox";
    Files::createFolder(outbox.string());
    clearOldOutbox(outbox);
    auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    std::filesystem::path folder = outbox
        / (std::to_string(::getpid()) + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::string path = (folder / safeFileName(attachment.fileName)).string();
    if (!Files::createFolder(folder.string()) || !Files::writeAtomically(path, attachment.data)) {
        log("Mail: could not write the attachment %s", path.c_str());
        return {};
    }
    return path;
}

void XdgEmailTransport::send(const MailMessage& message, Completion completion)
{
    // Virtual time waits for the answer, which then comes at the same moment however long the work takes.
    RunLoop::main().beginExternalWork();
    double timeout = m_timeout;
    std::thread([message, completion = std::move(completion), timeout] {
        std::optional<std::string> error;
        std::string attachmentPath;
        if (message.attachment) {
            attachmentPath = writeAttachment(*message.attachment);
            if (attachmentPath.empty())
                error = "The attachment could not be written.";
        }
        if (!error) {
            SubprocessResult result = Subprocess::run(arguments(message, attachmentPath), timeout,
                Subprocess::OnTimeout::LeaveRunning);
            if (!result.started)
                error = "The mail client could not be started (xdg-email is not installed).";
            else if (result.exited && result.exitStatus != 0)
                error = errorText(result);
            else if (!result.exited)
                log("Mail: xdg-email is still running after %.0f s; taking the mail as handed over", timeout);
        }
        if (error)
            log("Mail: the hand-off to the mail client failed: %s", error->c_str());
        RunLoop::main().post([completion, error] {
            if (completion)
                completion(error);
        });
        RunLoop::main().endExternalWork();
    }).detach();
}

} // namespace platform

/*
 * Gives each reply kind its body-byte limit and a log phrase naming it. replyLimitText divides
 * replyLimit's result back into whole MiB, so Picture reads "4 MiB for a picture".
 */
#include "Platform/Net/ReplyKind.h"

namespace platform {

uint64_t replyLimit(ReplyKind kind)
{
    constexpr uint64_t kMiB = 1024 * 1024;
    switch (kind) {
    case ReplyKind::Text:
        return 2 * kMiB;
    case ReplyKind::Picture:
        return 4 * kMiB;
    case ReplyKind::UploadService:
        return 1 * kMiB;
    }
    // Reached only for a value outside the enumerators, which gets the Text limit.
    return 2 * kMiB;
}

std::string replyLimitText(ReplyKind kind)
{
    std::string size = std::to_string(replyLimit(kind) / (1024 * 1024)) + " MiB";
    switch (kind) {
    case ReplyKind::Text:
        return size + " for a JSON or text reply";
    case ReplyKind::Picture:
        return size + " for a picture";
    case ReplyKind::UploadService:
        return size + " for an upload service's reply";
    }
    return size;
}

} // namespace platform

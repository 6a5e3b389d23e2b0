#pragma once

#include <cstdint>
#include <string>

namespace platform {

// What a reply is for. Each kind has a most of body bytes kept (replyLimit): a reply that passes it is stopped
// there and the exchange fails, so that a server streaming without end cannot exhaust memory or the disk.
enum class ReplyKind {
    Text, // JSON and text: 2 MiB
    Picture, // 4 MiB
    UploadService, // the reply of a video or social upload service: 1 MiB
};

// The most body bytes a reply of that kind may hold.
uint64_t replyLimit(ReplyKind kind);
// The limit and the kind in words, for log lines: "2 MiB for a JSON or text reply".
std::string replyLimitText(ReplyKind kind);

} // namespace platform
